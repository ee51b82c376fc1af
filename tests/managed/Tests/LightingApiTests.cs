using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Lights, the level's render and lightmap settings, occlusion areas,
    // the quality settings and the screen, against the real engine.
    public static class LightingApiTests
    {
        static Light NewLight(string name, LightType type)
        {
            Light light = (Light)new GameObject(name).AddComponent(typeof(Light));
            light.type = type;
            return light;
        }

        [Test]
        public static void CallsOnDestroyedLightsAndAreasRaiseNullReference()
        {
            Light light = NewLight("Dead light", LightType.Point);
            GameObject owner = light.gameObject;
            OcclusionArea area = (OcclusionArea)owner.AddComponent(typeof(OcclusionArea));
            Object.DestroyImmediate(light);
            Object.DestroyImmediate(area);
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(Light), light);
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(OcclusionArea), area);
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void LightSettersClampAndLegacyMembersReadFixedValues()
        {
            Light light = NewLight("Clamped light", LightType.Point);
            // Each case: value written, value read back.
            float[,] intensity = { { -1, 0 }, { 10, 8 }, { 3.5f, 3.5f } };
            for (int i = 0; i < intensity.GetLength(0); ++i)
            {
                light.intensity = intensity[i, 0];
                Check.Equal(intensity[i, 1], light.intensity, "intensity " + intensity[i, 0]);
            }
            float[,] range = { { -5, 0 }, { 0, 0 }, { 12, 12 } };
            for (int i = 0; i < range.GetLength(0); ++i)
            {
                light.range = range[i, 0];
                Check.Equal(range[i, 1], light.range, "range " + range[i, 0]);
            }
            light.legacyValue1 = 5;
            light.legacyValue2 = 5;
            light.legacyFlag = false;
            Check.True(light.legacyValue1 == 0 && light.legacyValue2 == 0 && light.legacyFlag, "legacy members ignore writes");
            light.color = new Color(1, 0.5f, 0.25f, 1);
            Check.Equal(0.5f, light.color.g, "colour round trip");
            Check.True(light.gameObject.light == light && light.light == light, "the light shortcuts are typed Light");
            Object.DestroyImmediate(light.gameObject);
        }

        [Test]
        public static void GetLightsFindsByTypeAndLayerInTheManagersOrder()
        {
            Light first = NewLight("Point A", LightType.Point);
            Light spot = NewLight("Spot", LightType.Spot);
            Light second = NewLight("Point B", LightType.Point);
            Light masked = NewLight("Point masked", LightType.Point);
            masked.cullingMask = ~1;
            Light[] points = Light.GetLights(LightType.Point, 0);
            Check.True(points.Length == 2 && points[0] == first && points[1] == second, "two point lights in order: " + points.Length);
            Check.Equal(3, Light.GetLights(LightType.Point, 4).Length, "layer 4 holds all three");
            Check.True(Light.GetLights(LightType.Spot, 0)[0] == spot, "the spot light");
            foreach (int layer in new int[] { 32, -1, int.MinValue, 100 })
                Check.Equal(0, Light.GetLights(LightType.Point, layer).Length, "layer " + layer);
            foreach (Light light in new Light[] { first, spot, second, masked })
                Object.DestroyImmediate(light.gameObject);
        }

        [Test]
        public static void RenderSettingsApplyTheFogState()
        {
            RenderSettings.fogMode = FogMode.Exponential;
            RenderSettings.fog = true;
            Check.Equal(2, Native.GlobalFogMode(), "fog on uses the fog mode");
            RenderSettings.fog = false;
            Check.Equal(0, Native.GlobalFogMode(), "fog off sets mode 0");
            Check.Equal(FogMode.Exponential, RenderSettings.fogMode, "the fog mode is kept");
            RenderSettings.fogColor = new Color(0.25f, 0.5f, 0.75f, 1);
            float[] fogColor = Native.GlobalShaderVector("nivex_FogColor");
            Check.True(fogColor[0] == 0.25f && fogColor[1] == 0.5f && fogColor[2] == 0.75f, "the fog colour reaches the shaders at once");
            RenderSettings.fogStartDistance = 3;
            RenderSettings.fogEndDistance = 30;
            RenderSettings.fogDensity = 0.125f;
            Check.True(RenderSettings.fogStartDistance == 3 && RenderSettings.fogEndDistance == 30 && RenderSettings.fogDensity == 0.125f, "fog distances");
            Check.Equal(0.125f, Native.GlobalShaderVector("nivex_FogDensity")[0], "the density reaches the shaders");
            RenderSettings.ambientLight = new Color(0.1f, 0.2f, 0.3f, 1);
            Check.Equal(0.2f, RenderSettings.ambientLight.g, "ambient");
            RenderSettings.haloStrength = 0.75f;
            RenderSettings.flareStrength = 0.5f;
            Check.True(RenderSettings.haloStrength == 0.75f && RenderSettings.flareStrength == 0.5f, "halo and flare strength");
            RenderSettings.skybox = null;
            Check.True(RenderSettings.skybox == null, "no skybox");
        }

        [Test]
        public static void LightmapsAreCheckedBeforeTheListChanges()
        {
            Texture2D a = Native.MakeFramedTexture(4, 4, 1, -1, 0), b = Native.MakeFramedTexture(4, 4, 1, 0, -1);
            LightmapData first = new LightmapData();
            first.lightmap = a;
            first.indirectLightmap = b;
            LightmapData second = new LightmapData();
            second.lightmapAlias = b;
            LightmapSettings.lightmaps = new LightmapData[] { first, second };
            LightmapData[] read = LightmapSettings.lightmaps;
            Check.True(read.Length == 2 && read[0].lightmap == a && read[0].indirectLightmap == b && read[1].lightmap == b && read[1].indirectLightmap == null, "two entries with their textures");
            Check.True(read[0] != first, "a new array of new entries on every read");
            NullReferenceException e = Check.Throws<NullReferenceException>(() => LightmapSettings.lightmaps = new LightmapData[] { second, null }, "a null element");
            Check.Equal("", e.Message, "empty message");
            Check.Throws<NullReferenceException>(() => LightmapSettings.lightmaps = null, "a null array");
            Check.True(LightmapSettings.lightmaps.Length == 2 && LightmapSettings.lightmaps[0].lightmap == a, "the list is unchanged");
            LightmapSettings.lightmapsMode = LightmapsMode.Dual;
            Check.Equal(LightmapsMode.Dual, LightmapSettings.lightmapsMode, "mode");
            LightmapSettings.lightmapsMode = LightmapsMode.Single;
            LightmapSettings.lightmaps = new LightmapData[0];
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
        }

        [Test]
        public static void OcclusionAreaBoxRoundTrips()
        {
            GameObject owner = new GameObject("Area");
            OcclusionArea area = (OcclusionArea)owner.AddComponent(typeof(OcclusionArea));
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(4, 5, 6);
            Check.True(area.center == new Vector3(1, 2, 3) && area.size == new Vector3(4, 5, 6), "centre and size");
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void QualitySettersClampAndLevelsWriteTheirPreference()
        {
            QualityLevel start = QualitySettings.currentLevel;
            // Each case: shadow cascades written, read back.
            int[,] cascades = { { 3, 2 }, { 0, 1 }, { 7, 4 }, { -2, 1 }, { 4, 4 }, { 2, 2 } };
            for (int i = 0; i < cascades.GetLength(0); ++i)
            {
                QualitySettings.shadowCascades = cascades[i, 0];
                Check.Equal(cascades[i, 1], QualitySettings.shadowCascades, "cascades " + cascades[i, 0]);
            }
            QualitySettings.shadowDistance = -1;
            Check.Equal(0.0f, QualitySettings.shadowDistance, "negative shadow distance");
            int[,] frames = { { 25, 10 }, { -3, -1 }, { 0, 0 }, { 10, 10 } };
            for (int i = 0; i < frames.GetLength(0); ++i)
            {
                QualitySettings.maxQueuedFrames = frames[i, 0];
                Check.Equal(frames[i, 1], QualitySettings.maxQueuedFrames, "queued frames " + frames[i, 0]);
            }
            QualitySettings.softVegetation = true;
            Check.True(QualitySettings.softVegetation, "soft vegetation");
            Light.pixelLightCount = 6;
            Check.Equal(6, QualitySettings.pixelLightCount, "one pixel light count");
            QualitySettings.pixelLightCount = 2;
            Check.Equal(2, Light.pixelLightCount, "and back");

            QualitySettings.currentLevel = QualityLevel.Fantastic;
            PlayerPrefs.DeleteKey("NivexGraphicsQuality");
            QualitySettings.IncreaseLevel();
            Check.True(!PlayerPrefs.HasKey("NivexGraphicsQuality") && QualitySettings.currentLevel == QualityLevel.Fantastic, "no level above 5");
            QualitySettings.currentLevel = QualityLevel.Fastest;
            PlayerPrefs.DeleteKey("NivexGraphicsQuality");
            QualitySettings.DecreaseLevel();
            Check.True(!PlayerPrefs.HasKey("NivexGraphicsQuality"), "no level below 0");
            QualitySettings.IncreaseLevel();
            Check.Equal(1, PlayerPrefs.GetInt("NivexGraphicsQuality", -1), "one level up is remembered");
            QualitySettings.currentLevel = QualityLevel.Simple;
            Check.Equal(2, PlayerPrefs.GetInt("NivexGraphicsQuality", -1), "level 2 is remembered");
            QualitySettings.masterTextureLimit = 1;
            Check.Equal(1, QualitySettings.masterTextureLimit, "texture limit");
            QualitySettings.masterTextureLimit = 0;
            QualitySettings.currentLevel = start;
        }

        [Test]
        public static void ScreenFollowsTheScreenManager()
        {
            Native.SetScreenPhysicalSize(96, 128);
            ScreenOrientation start = Screen.orientation;
            Screen.orientation = ScreenOrientation.Portrait;
            int portraitWidth = Screen.width, portraitHeight = Screen.height;
            Screen.orientation = ScreenOrientation.LandscapeLeft;
            Check.True(portraitWidth == 96 && portraitHeight == 128, "portrait: " + portraitWidth + " x " + portraitHeight);
            Check.True(Screen.width == portraitHeight && Screen.height == portraitWidth, "landscape swaps the sides");
            Check.Equal((float)Screen.width, Camera.GetScreenWidth(), "the camera's screen width");
            Screen.orientation = (ScreenOrientation)5;
            Check.Equal(ScreenOrientation.LandscapeLeft, Screen.orientation, "orientation 5 changes nothing");
            Resolution current = Screen.currentResolution;
            Check.True(current.width == 96 && current.height == 128 && current.refreshRate == 60, "short side, long side, 60 Hz in every orientation");
            Check.Equal(0, Screen.resolutions.Length, "this player lists no resolutions");
            Check.Equal(0, Screen.resolutionsAlias.Length, "nor does the alias");
            Check.True(Screen.showCursor && !Screen.lockCursor, "cursor answers");
            Screen.showCursor = false;
            Screen.lockCursor = true;
            Check.True(Screen.showCursor && !Screen.lockCursor, "cursor writes do nothing");

            // Each case: the flag's setter and getter and its bit.
            var flags = new KeyValuePair<Action<bool>, Func<bool>>[] {
                new KeyValuePair<Action<bool>, Func<bool>>(v => Screen.autorotateToPortrait = v, () => Screen.autorotateToPortrait),
                new KeyValuePair<Action<bool>, Func<bool>>(v => Screen.autorotateToPortraitUpsideDown = v, () => Screen.autorotateToPortraitUpsideDown),
                new KeyValuePair<Action<bool>, Func<bool>>(v => Screen.autorotateToLandscapeLeft = v, () => Screen.autorotateToLandscapeLeft),
                new KeyValuePair<Action<bool>, Func<bool>>(v => Screen.autorotateToLandscapeRight = v, () => Screen.autorotateToLandscapeRight),
            };
            foreach (var flag in flags)
                flag.Key(false);
            for (int i = 0; i < flags.Length; ++i)
            {
                flags[i].Key(true);
                for (int j = 0; j < flags.Length; ++j)
                    Check.Equal(i == j, flags[j].Value(), "only flag " + i + " set, flag " + j);
                flags[i].Key(false);
                Check.True(!flags[i].Value(), "flag " + i + " cleared");
            }
            Screen.orientation = start;
            Native.SetScreenPhysicalSize(0, 0);
        }
    }
}
