using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Cameras from scripts against the real engine and the headless target.
    public static class CameraApiTests
    {
        static List<string> s_Log = new List<string>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text); }
        internal static List<string> CaptureLog(Action action)
        {
            s_Log.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return new List<string>(s_Log);
        }

        static Camera NewCamera(string name, out GameObject owner)
        {
            owner = new GameObject(name);
            return (Camera)owner.AddComponent(typeof(Camera));
        }

        static bool Close(Vector3 a, Vector3 b, float tolerance)
        {
            return Math.Abs(a.x - b.x) <= tolerance && Math.Abs(a.y - b.y) <= tolerance && Math.Abs(a.z - b.z) <= tolerance;
        }

        static bool Same(Matrix4x4 a, Matrix4x4 b)
        {
            for (int i = 0; i < 16; ++i)
                if (Math.Abs(a[i] - b[i]) > 1e-5f)
                    return false;
            return true;
        }

        [Test]
        public static void CallsOnADestroyedCameraRaiseNullReference()
        {
            GameObject owner;
            Camera camera = NewCamera("Dead camera", out owner);
            Object.DestroyImmediate(camera);
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(Camera), camera);
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void AliasMembersReadAndWriteTheirOriginals()
        {
            GameObject owner;
            Camera camera = NewCamera("Alias camera", out owner);
            // Each case: write the alias and read the original, then the reverse.
            var cases = new KeyValuePair<string, Func<float, float>>[] {
                new KeyValuePair<string, Func<float, float>>("fieldOfView", v => { camera.fieldOfViewAlias = v; float a = camera.fieldOfView; camera.fieldOfView = v + 1; return a + (camera.fieldOfViewAlias - v - 1); }),
                new KeyValuePair<string, Func<float, float>>("nearClipPlane", v => { camera.nearClipPlaneAlias = v; float a = camera.nearClipPlane; camera.nearClipPlane = v + 1; return a + (camera.nearClipPlaneAlias - v - 1); }),
                new KeyValuePair<string, Func<float, float>>("farClipPlane", v => { camera.farClipPlaneAlias = v; float a = camera.farClipPlane; camera.farClipPlane = v + 1; return a + (camera.farClipPlaneAlias - v - 1); }),
                new KeyValuePair<string, Func<float, float>>("orthographic", v => { camera.orthographicAlias = true; bool a = camera.orthographic; camera.orthographic = false; return a && !camera.orthographicAlias ? v : -1; }),
            };
            foreach (var c in cases)
                Check.Equal(30.0f, c.Value(30.0f), c.Key + "Alias");
            owner.tag = "MainCamera";
            Check.True(Camera.mainAlias == camera && Camera.main == camera, "mainAlias is main");
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void AspectAndProjectionResetToTheirImplicitValues()
        {
            GameObject owner;
            Camera camera = NewCamera("Aspect camera", out owner);
            camera.rect = new Rect(0, 0, 1, 0.5f);
            camera.aspect = 2.0f;
            Check.Equal(2.0f, camera.aspect, "explicit aspect");
            camera.ResetAspect();
            Check.Equal(camera.pixelWidth / camera.pixelHeight, camera.aspect, "pixel width over height again");
            Check.True(camera.pixelWidth > 0 && camera.pixelWidth == 2 * camera.pixelHeight, "a half-height viewport: " + camera.pixelWidth + " x " + camera.pixelHeight);

            Matrix4x4 implicitProjection = camera.projectionMatrix;
            Matrix4x4 set = Matrix4x4.identity;
            set[0, 0] = 3.0f;
            camera.projectionMatrix = set;
            camera.fieldOfView = 20.0f;
            Check.True(Same(set, camera.projectionMatrix), "a set projection holds while the field of view changes");
            camera.ResetProjectionMatrix();
            Check.True(!Same(set, camera.projectionMatrix) && !Same(implicitProjection, camera.projectionMatrix), "reset: computed from the new field of view");

            camera.worldToCameraMatrix = set;
            owner.transform.position = new Vector3(1, 2, 3);
            Check.True(Same(set, camera.worldToCameraMatrix), "a set view matrix ignores the transform");
            camera.ResetWorldToCameraMatrix();
            Check.True(Close(new Vector3(-1, -2, 3), camera.worldToCameraMatrix.MultiplyPoint(Vector3.zero), 1e-5f), "computed from the transform again");
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void CameraListsAndTheMainCamera()
        {
            Check.Equal(0, Camera.allCameras.Length, "no camera, an empty list");
            GameObject owner;
            Camera camera = NewCamera("Main camera", out owner);
            owner.tag = "MainCamera";
            Check.True(Camera.main == camera, "the tagged camera is main");
            Camera[] all = Camera.allCameras;
            Check.True(all.Length == 1 && all[0] == camera, "one camera listed");
            camera.enabled = false;
            Check.True(Camera.main == null, "a disabled main camera is not found");
            Check.Equal(0, Camera.allCameras.Length, "nor listed");
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void TargetTexturesMoveCamerasBetweenTheLists()
        {
            GameObject firstOwner, secondOwner;
            Camera first = NewCamera("First target camera", out firstOwner);
            Camera second = NewCamera("Second target camera", out secondOwner);
            RenderTexture a = new RenderTexture(16, 16, 0), b = new RenderTexture(16, 16, 0);
            Check.Equal("1,0", string.Join(",", Array.ConvertAll(Native.CameraListPlace(first), x => x.ToString())), "on screen first");
            first.targetTexture = a;
            second.targetTexture = a;
            Check.Equal("2,0", string.Join(",", Array.ConvertAll(Native.CameraListPlace(first), x => x.ToString())), "off screen, first");
            Check.Equal("2,1", string.Join(",", Array.ConvertAll(Native.CameraListPlace(second), x => x.ToString())), "off screen, second");
            // Re-joining would put the first camera after the second.
            first.targetTexture = a;
            Check.Equal("2,0", string.Join(",", Array.ConvertAll(Native.CameraListPlace(first), x => x.ToString())), "the same texture again changes nothing");
            first.targetTexture = b;
            Check.Equal("2,1", string.Join(",", Array.ConvertAll(Native.CameraListPlace(first), x => x.ToString())), "a new texture re-joins the list");
            Check.True(first.targetTexture == b, "the texture reads back");
            first.targetTexture = null;
            Check.Equal(1, Native.CameraListPlace(first)[0], "no texture: on screen again");
            Camera[] all = Camera.allCameras;
            Check.True(all.Length == 2 && all[0] == first && all[1] == second, "on-screen cameras before off-screen ones");
            Object.DestroyImmediate(firstOwner);
            Object.DestroyImmediate(secondOwner);
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
        }

        [Test]
        public static void CubemapRendersCheckTheirTargets()
        {
            GameObject owner;
            Camera camera = NewCamera("Cube camera", out owner);
            RenderTexture flat = new RenderTexture(16, 16, 0);
            RenderTexture cubeTexture = new RenderTexture(16, 16, 0);
            cubeTexture.isCubemap = true;
            Cubemap cube = new Cubemap(16, TextureFormat.RGB24, false);
            RenderTexture dead = new RenderTexture(16, 16, 0);
            Object.DestroyImmediate(dead);
            // Each case: the call, the message it logs (null for none).
            var cases = new KeyValuePair<Func<bool>, string>[] {
                new KeyValuePair<Func<bool>, string>(() => camera.RenderToCubemap((Cubemap)null), "Cubemap must not be null"),
                new KeyValuePair<Func<bool>, string>(() => camera.RenderToCubemap((RenderTexture)null, 1), "Cubemap must not be null"),
                new KeyValuePair<Func<bool>, string>(() => camera.RenderToCubemap(dead), "Cubemap must not be null"),
                new KeyValuePair<Func<bool>, string>(() => camera.RenderToCubemap(flat), "Render texture must be a cubemap"),
                new KeyValuePair<Func<bool>, string>(() => camera.RenderToCubemap(cube), null),
                new KeyValuePair<Func<bool>, string>(() => camera.RenderToCubemap(cubeTexture, 1), null),
            };
            for (int i = 0; i < cases.Length; ++i)
            {
                bool result = true;
                List<string> log = CaptureLog(() => result = cases[i].Key());
                Check.True(!result, "case " + i + " answers false");
                if (cases[i].Value == null)
                    Check.Equal(0, log.Count, "case " + i + " is silent: " + string.Join("|", log.ToArray()));
                else
                    Check.True(log.Count == 1 && log[0] == cases[i].Value, "case " + i + " logs " + cases[i].Value + ": " + string.Join("|", log.ToArray()));
            }
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(flat);
            Object.DestroyImmediate(cubeTexture);
            Object.DestroyImmediate(cube);
        }

        [Test]
        public static void LayerCullDistancesNeedExactlyThirtyTwo()
        {
            GameObject owner;
            Camera camera = NewCamera("Cull camera", out owner);
            float[] good = new float[32];
            for (int i = 0; i < 32; ++i)
                good[i] = i * 10.0f;
            camera.layerCullDistances = good;
            good[5] = -1.0f;
            float[] read = camera.layerCullDistances;
            Check.True(read.Length == 32 && read[5] == 50.0f && read[31] == 310.0f, "32 copied, not kept");
            foreach (int length in new int[] { 31, 33 })
            {
                NivexException e = Check.Throws<NivexException>(() => camera.layerCullDistances = new float[length], length + " floats");
                Check.Equal(" Array needs to contain exactly 32 floats for layerCullDistances.", e.Message, "message");
                Check.Equal(50.0f, camera.layerCullDistances[5], "unchanged after " + length);
            }
            NullReferenceException n = Check.Throws<NullReferenceException>(() => camera.layerCullDistances = null, "null");
            Check.Equal("", n.Message, "empty message");
            Check.Equal(310.0f, camera.layerCullDistances[31], "unchanged after null");
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void PointConversionsRoundTripAndPlanesFollowTheMatrices()
        {
            GameObject owner;
            Camera camera = NewCamera("Point camera", out owner);
            owner.transform.position = new Vector3(0.5f, 1, -6);
            Vector3 pixel = new Vector3(100, 30, 7);
            Check.True(Close(pixel, camera.WorldToScreenPoint(camera.ScreenToWorldPoint(pixel)), 1e-3f), "screen to world and back");
            Vector3 viewport = new Vector3(0.25f, 0.75f, 3);
            Check.True(Close(viewport, camera.WorldToViewportPoint(camera.ViewportToWorldPoint(viewport)), 1e-4f), "viewport to world and back");
            Check.True(Close(camera.ViewportToScreenPoint(viewport), new Vector3(0.25f * camera.pixelWidth, 0.75f * camera.pixelHeight, 3), 1e-4f), "viewport to screen");
            Ray ray = camera.ScreenPointToRay(new Vector3(camera.pixelWidth / 2, camera.pixelHeight / 2, 99));
            Check.True(Close(ray.direction, Vector3.forward, 1e-4f), "the centre ray looks ahead: " + ray.direction);

            Plane[] fromCamera = GeometryUtility.ExtractPlanes(camera);
            Plane[] fromMatrix = GeometryUtility.ExtractPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
            Check.Equal(6, fromCamera.Length, "six planes");
            for (int i = 0; i < 6; ++i)
                Check.True(Close(fromMatrix[i].normal, fromCamera[i].normal, 1e-6f) && fromMatrix[i].distance == fromCamera[i].distance, "plane " + i);
            Check.Throws<NullReferenceException>(() => GeometryUtility.ExtractPlanes((Camera)null), "null camera");
            Check.True(camera.IsFiltered(null) && camera.IsFiltered(owner), "IsFiltered is always true");
            Object.DestroyImmediate(owner);
        }

        [Test]
        public static void RenderFromAScriptClearsAndDrawsOnce()
        {
            if (!Native.HasHeadlessTarget())
                return;
            GameObject owner;
            Camera camera = NewCamera("Script camera", out owner);
            camera.clearFlags = CameraClearFlags.SolidColor;
            camera.backgroundColor = new Color(0, 0, 1, 1);
            camera.enabled = false;
            Native.ClearTarget(1, 1, 1, 1);
            Native.ClearRecordedGLCalls();
            camera.Render();
            Check.Equal(1, Native.RecordedGLCallCount("glClear"), "one clear");
            int blue = Native.ReadTargetPixel(10, 10);
            Check.True((blue & 0xff) < 8 && ((blue >> 16) & 0xff) > 247, "cleared blue: " + blue.ToString("x8"));
            Check.True(Camera.current != camera, "the current camera is restored after the render");

            camera.backgroundColor = new Color(1, 0, 0, 1);
            Camera.SetupCurrent(camera);
            Check.True(Camera.current == camera, "SetupCurrent makes it current");
            camera.DoClear();
            int red = Native.ReadTargetPixel(10, 10);
            Check.True((red & 0xff) > 247 && ((red >> 16) & 0xff) < 8, "DoClear clears red: " + red.ToString("x8"));
            Camera.SetupCurrent(null);
            Check.True(Camera.current == null, "SetupCurrent(null) clears it");

            GameObject otherOwner;
            Camera other = NewCamera("Copied camera", out otherOwner);
            List<string> log = CaptureLog(() => other.CopyFrom(null));
            Check.True(log.Contains("Camera to copy from must not be null"), "CopyFrom(null) logs");
            other.CopyFrom(camera);
            Check.Equal(CameraClearFlags.SolidColor, other.clearFlags, "copied clear flags");
            Object.DestroyImmediate(otherOwner);
            Object.DestroyImmediate(owner);
        }
    }
}
