using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // What the renderer and particle calls stored natively.
    public static class RendererNative
    {
        // Start colour bytes, end colour bytes, position count, drawable flag.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int[] LineState(LineRenderer line);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float[] LinePositions(LineRenderer line);
        // The material (projector, skybox) or mesh (skinned mesh) instance ID as stored.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int StoredReferenceID(Component component);
        // Brightness, colour and flare ID of the flare manager's entry; null when not registered.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float[] FlareManagerEntry(LensFlare flare);
        // One skin pass; the bones per vertex it used, 0 when none ran.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int SkinOnce(SkinnedMeshRenderer skin);
    }

    // Line and trail renderers, projectors, skyboxes, lens flares and skinned
    // meshes against the real engine.
    public static class RendererApiTests
    {
        const string kPlainShader = "Shader \"Test/RendererPlain\" { SubShader { Pass { Color (1,1,1,1) } } }";

        [DestroyedObjectCases]
        static DestroyedObjectCase[] RendererClasses()
        {
            return new DestroyedObjectCase[] {
                new DestroyedObjectCase(typeof(LineRenderer), o => o.AddComponent(typeof(LineRenderer))),
                new DestroyedObjectCase(typeof(TrailRenderer), o => o.AddComponent(typeof(TrailRenderer))),
                new DestroyedObjectCase(typeof(Projector), o => o.AddComponent(typeof(Projector))),
                new DestroyedObjectCase(typeof(Skybox), o => o.AddComponent(typeof(Skybox))),
                new DestroyedObjectCase(typeof(LensFlare), o => o.AddComponent(typeof(LensFlare))),
                new DestroyedObjectCase(typeof(SkinnedMeshRenderer), o => o.AddComponent(typeof(SkinnedMeshRenderer))),
                new DestroyedObjectCase(typeof(ParticleEmitter), o => o.AddComponent("EllipsoidParticleEmitter")),
                new DestroyedObjectCase(typeof(ParticleAnimator), o => o.AddComponent(typeof(ParticleAnimator))),
                new DestroyedObjectCase(typeof(ParticleRenderer), o => o.AddComponent(typeof(ParticleRenderer))),
            };
        }

        static T Add<T>(string name) where T : Component
        {
            return (T)new GameObject(name).AddComponent(typeof(T));
        }

        static void Destroy(Component component)
        {
            Object.DestroyImmediate(component.gameObject);
        }

        [Test]
        public static void AliasMembersReadAndWriteTheirOriginals()
        {
            Projector projector = Add<Projector>("Alias projector");
            ParticleRenderer particles = Add<ParticleRenderer>("Alias particles");
            // Each case: write through the alias, read the original; then the reverse.
            var cases = new KeyValuePair<string, Func<float, float>>[] {
                new KeyValuePair<string, Func<float, float>>("maxParticleSize", v => { particles.maxParticleSizeAlias = v; float a = particles.maxParticleSize; particles.maxParticleSize = v + 1; return a + (particles.maxParticleSizeAlias - v - 1); }),
                new KeyValuePair<string, Func<float, float>>("uvAnimationXTile", v => { particles.uvAnimationXTileAlias = (int)v; float a = particles.uvAnimationXTile; particles.uvAnimationXTile = (int)v + 1; return a + (particles.uvAnimationXTileAlias - v - 1); }),
                new KeyValuePair<string, Func<float, float>>("orthographicSize", v => { projector.orthographicSizeAlias = v; float a = projector.orthographicSize; projector.orthographicSize = v + 1; return a + (projector.orthographicSizeAlias - v - 1); }),
                new KeyValuePair<string, Func<float, float>>("orthographic", v => { projector.orthographicAlias = true; bool a = projector.orthographic; projector.orthographic = false; return a && !projector.orthographicAlias ? v : -1; }),
            };
            foreach (var c in cases)
                Check.Equal(4.0f, c.Value(4.0f), c.Key + "Alias");
            particles.maxParticleSizeAlias = 0.5f;
            Check.Equal(0.5f, particles.maxParticleSize, "maxParticleSizeAlias = 0.5");
            Destroy(projector);
            Destroy(particles);
        }

        [Test]
        public static void LineColoursPositionsAndVertexCounts()
        {
            LineRenderer line = Add<LineRenderer>("Script line");
            line.SetColors(new Color(1.5f, 0.002f, 0.5f, -1), new Color(0, 1, 0.25f, 1));
            int[] state = RendererNative.LineState(line);
            int[] expected = { 255, 1, 128, 0, 0, 255, 64, 255 };
            for (int i = 0; i < expected.Length; ++i)
                Check.Equal(expected[i], state[i], "colour byte " + i + " (clamped, 0.5 + 255 v truncated)");

            line.SetPosition(1, new Vector3(1, 2, 3));
            List<string> log = LogRecorder.Capture(() => line.SetPosition(-1, new Vector3(9, 9, 9)));
            Check.True(log.Contains("LineRenderer.SetPosition index out of bounds!"), "index -1 is reported");
            log = LogRecorder.Capture(() => line.SetPosition(2, new Vector3(9, 9, 9)));
            Check.True(log.Contains("LineRenderer.SetPosition index out of bounds!"), "index past the end is reported");
            float[] positions = RendererNative.LinePositions(line);
            Check.Equal(6, positions.Length, "two positions");
            Check.True(positions[3] == 1 && positions[4] == 2 && positions[5] == 3 && positions[0] == 0, "only the good index was stored");

            // Each case: count set, positions kept, drawable.
            int[,] counts = { { 1, 1, 0 }, { 2, 2, 1 }, { 0, 0, 0 }, { 3, 3, 1 } };
            for (int i = 0; i < counts.GetLength(0); ++i)
            {
                line.SetVertexCount(counts[i, 0]);
                state = RendererNative.LineState(line);
                Check.Equal(counts[i, 1], state[8], "positions after SetVertexCount(" + counts[i, 0] + ")");
                Check.Equal(counts[i, 2], state[9], "drawn after SetVertexCount(" + counts[i, 0] + ")");
            }
            line.SetPosition(2, new Vector3(4, 5, 6));
            log = LogRecorder.Capture(() => line.SetVertexCount(-1));
            Check.True(log.Exists(m => m.StartsWith("LineRenderer.SetVertexCount")), "a negative count is reported");
            positions = RendererNative.LinePositions(line);
            Check.True(positions.Length == 9 && positions[8] == 6, "and the positions are kept");
            Check.Equal(1, RendererNative.LineState(line)[9], "still drawn");

            line.useWorldSpace = false;
            Check.Equal(false, line.useWorldSpace, "local space");
            line.SetWidth(0.25f, 2);
            Destroy(line);
        }

        [Test]
        public static void TrailAndProjectorSettingsRoundTrip()
        {
            TrailRenderer trail = Add<TrailRenderer>("Script trail");
            trail.time = 2.5f;
            trail.startWidth = 0.75f;
            trail.endWidth = 0.125f;
            Check.Equal(2.5f, trail.time, "time");
            Check.True(trail.startWidth == 0.75f && trail.endWidth == 0.125f, "each width keeps the other");
            trail.autodestruct = true;
            Check.Equal(true, trail.autodestruct, "autodestruct on");
            trail.autodestruct = false;
            Check.Equal(false, trail.autodestruct, "autodestruct off");
            Destroy(trail);

            Projector projector = Add<Projector>("Script projector");
            projector.nearClipPlane = 0.5f;
            projector.farClipPlane = 40;
            projector.fieldOfView = 35;
            projector.aspectRatio = 1.5f;
            projector.orthographicSize = 3;
            projector.ignoreLayers = -1;
            float[] values = { projector.nearClipPlane, projector.farClipPlane, projector.fieldOfView, projector.aspectRatio, projector.orthographicSize };
            float[] expected = { 0.5f, 40, 35, 1.5f, 3 };
            for (int i = 0; i < expected.Length; ++i)
                Check.Equal(expected[i], values[i], "projector value " + i);
            Check.Equal(-1, projector.ignoreLayers, "all 32 layers ignored");
            Destroy(projector);
        }

        [Test]
        public static void MaterialReferencesOfProjectorsAndSkyboxes()
        {
            Projector projector = Add<Projector>("Material projector");
            Skybox skybox = Add<Skybox>("Material skybox");
            Material material = new Material(kPlainShader);
            int id = material.GetInstanceID();
            projector.material = material;
            skybox.material = material;
            Check.True(projector.material == material && skybox.material == material, "both read their material");

            // The projector keeps the stale ID of a material destroyed after the set.
            Object.DestroyImmediate(material);
            Check.Equal(id, RendererNative.StoredReferenceID(projector), "projector keeps the ID");
            Check.True(projector.material == null, "which resolves to nothing");
            List<string> log = LogRecorder.Capture(() => Native.RenderAllCameras());
            Check.Equal(0, log.Count, "a projector without a live material projects nothing, quietly");

            // A skybox set to a destroyed material stores none.
            skybox.material = material;
            Check.Equal(0, RendererNative.StoredReferenceID(skybox), "skybox stores 0");
            Material live = new Material(kPlainShader);
            skybox.material = live;
            Check.Equal(live.GetInstanceID(), RendererNative.StoredReferenceID(skybox), "a live material is stored");
            projector.material = null;
            Check.Equal(0, RendererNative.StoredReferenceID(projector), "null stores 0");
            Object.DestroyImmediate(live);
            Destroy(projector);
            Destroy(skybox);
        }

        static bool IsRed(int rgba) { return (rgba & 255) > 200 && ((rgba >> 8) & 255) < 60 && ((rgba >> 16) & 255) < 60; }

        // A red projector over a blue cube: red while its material lives,
        // nothing once the material is destroyed (the stale ID resolves to none).
        [Test]
        public static void AProjectorWhoseMaterialWasDestroyedProjectsNothing()
        {
            GameObject eye = new GameObject("Projector eye");
            eye.AddComponent(typeof(Camera));
            eye.transform.position = new Vector3(0, 0, -5);
            GameObject cube = GameObject.CreatePrimitive(3);
            Material blue = new Material("Shader \"Test/ProjectedBlue\" { SubShader { Pass { Cull Off Lighting Off Color (0,0,1,1) } } }");
            cube.renderer.sharedMaterial = blue;
            Projector projector = (Projector)eye.AddComponent(typeof(Projector));
            Material red = new Material("Shader \"Test/ProjectorRed\" { SubShader { Pass { Cull Off Lighting Off ZWrite Off Color (1,0,0,1) } } }");
            projector.material = red;
            Native.RenderAllCameras();
            int projected = Native.ReadTargetPixel(64, 64);
            Object.DestroyImmediate(red.shader);
            Object.DestroyImmediate(red);
            Native.RenderAllCameras();
            int after = Native.ReadTargetPixel(64, 64);
            Object.DestroyImmediate(blue.shader);
            Object.DestroyImmediate(blue);
            Object.DestroyImmediate(cube);
            Object.DestroyImmediate(eye);
            Check.True(IsRed(projected), "the projector paints the cube: " + projected.ToString("x8"));
            Check.True(((after >> 16) & 255) > 200 && !IsRed(after), "nothing projected after the destroy: " + after.ToString("x8"));
        }

        [Test]
        public static void LensFlareSettersUpdateTheRegisteredEntry()
        {
            LensFlare lensFlare = Add<LensFlare>("Script flare");
            Check.True(RendererNative.FlareManagerEntry(lensFlare) != null, "an active lens flare is registered");
            lensFlare.brightness = 0.7f;
            lensFlare.color = new Color(0.25f, 0.5f, 0.75f, 1);
            float[] entry = RendererNative.FlareManagerEntry(lensFlare);
            Check.Equal(0.7f, entry[0], "the entry's brightness");
            Check.True(entry[1] == 0.25f && entry[2] == 0.5f && entry[3] == 0.75f && entry[4] == 1, "the entry's colour");
            Check.Equal(0.7f, lensFlare.brightness, "brightness reads back");
            Check.Equal(0.5f, lensFlare.color.g, "colour reads back");
            lensFlare.flare = null;
            Check.True(lensFlare.flare == null, "no flare");
            Check.Equal(0.0f, RendererNative.FlareManagerEntry(lensFlare)[5], "the entry has no flare");

            // Unregistered (disabled), setters only store.
            lensFlare.enabled = false;
            Check.True(RendererNative.FlareManagerEntry(lensFlare) == null, "a disabled lens flare is not registered");
            lensFlare.brightness = 0.2f;
            Check.Equal(0.2f, lensFlare.brightness, "stored while unregistered");
            lensFlare.enabled = true;
            Check.Equal(0.2f, RendererNative.FlareManagerEntry(lensFlare)[0], "sent when registered again");
            Destroy(lensFlare);
        }

        // Three vertices moved by up to four bones each.
        static Mesh SkinnedTriangle()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { Vector3.zero, new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2 };
            BoneWeight weight = new BoneWeight();
            weight.weight0 = 0.4f;
            weight.weight1 = 0.3f;
            weight.weight2 = 0.2f;
            weight.weight3 = 0.1f;
            weight.boneIndex0 = 0;
            weight.boneIndex1 = 1;
            weight.boneIndex2 = 2;
            weight.boneIndex3 = 3;
            mesh.boneWeights = new BoneWeight[] { weight, weight, weight };
            mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, Matrix4x4.identity, Matrix4x4.identity, Matrix4x4.identity };
            return mesh;
        }

        [Test]
        public static void SkinnedMeshBonesQualityAndMesh()
        {
            SkinnedMeshRenderer skin = Add<SkinnedMeshRenderer>("Script skin");
            Transform a = new GameObject("Bone a").transform, b = new GameObject("Bone b").transform;
            skin.bones = new Transform[] { a, null, b };
            Transform[] bones = skin.bones;
            Check.True(bones.Length == 3 && bones[0] == a && bones[1] == null && bones[2] == b, "bones read back with the null");
            skin.bones = null;
            Check.Equal(0, skin.bones.Length, "null leaves no bones");

            Mesh mesh = SkinnedTriangle();
            skin.sharedMesh = mesh;
            Check.True(skin.sharedMesh == mesh, "mesh reads back");
            Transform c = new GameObject("Bone c").transform, d = new GameObject("Bone d").transform;
            skin.bones = new Transform[] { a, b, c, d };
            // Each case: quality set, quality level, bones per vertex of the pass
            // (Auto follows the level: one bone at Fastest, four at Beautiful).
            int[,] cases = { { 4, 0, 4 }, { 2, 4, 2 }, { 1, 4, 1 }, { 0, 0, 1 }, { 0, 4, 4 } };
            QualityLevel level = QualitySettings.currentLevel;
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                skin.quality = (SkinQuality)cases[i, 0];
                QualitySettings.currentLevel = (QualityLevel)cases[i, 1];
                Check.Equal((SkinQuality)cases[i, 0], skin.quality, "quality reads back");
                Check.Equal(cases[i, 2], RendererNative.SkinOnce(skin), "bones per vertex with quality " + cases[i, 0] + " at level " + cases[i, 1]);
            }
            QualitySettings.currentLevel = level;
            skin.updateWhenOffscreen = true;
            Check.Equal(true, skin.updateWhenOffscreen, "update when off screen");
            skin.legacyFlag = false;
            Check.Equal(true, skin.legacyFlag, "legacyFlag reads true");

            Mesh dead = SkinnedTriangle();
            Object.DestroyImmediate(dead);
            skin.sharedMesh = dead;
            Check.Equal(0, RendererNative.StoredReferenceID(skin), "a destroyed mesh stores none");
            Check.True(skin.sharedMesh == null, "and reads null");
            Object.DestroyImmediate(mesh);
            foreach (Transform bone in new Transform[] { a, b, c, d })
                Object.DestroyImmediate(bone.gameObject);
            Destroy(skin);
        }
    }
}
