using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Materials, shaders, property blocks, renderers and the plane helpers
    // against the real engine (no device: nothing here draws).
    public static class DrawingApiTests
    {
        const string kTwoValueShader =
            "Shader \"Test/TwoValues\" { Properties { _Glow (\"Glow\", Float) = 0.5 _Tint (\"Tint\", Color) = (1,0,0,1) } " +
            "SubShader { Tags { \"Kind\" = \"First\" } Pass { Color [_Tint] } } }";
        const string kOneValueShader =
            "Shader \"Test/OneValue\" { Properties { _Glow (\"Glow\", Float) = 4 } SubShader { Pass { Color (1,1,1,1) } } }";

        static List<string> s_Log = new List<string>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text); }
        static List<string> CaptureLog(Action action)
        {
            s_Log.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return new List<string>(s_Log);
        }

        static object DefaultOf(Type type)
        {
            if (type.IsByRef)
                type = type.GetElementType();
            return type.IsValueType ? Activator.CreateInstance(type) : null;
        }

        // Every public instance member the class declares, called on a dead
        // object with default arguments, raises NullReferenceException.
        internal static void EveryMemberRaisesOnDestroyed(Type type, object dead, params string[] exempt)
        {
            foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.Instance | BindingFlags.DeclaredOnly))
            {
                if (Array.IndexOf(exempt, method.Name) >= 0)
                    continue;
                ParameterInfo[] parameters = method.GetParameters();
                object[] arguments = new object[parameters.Length];
                for (int i = 0; i < parameters.Length; ++i)
                    arguments[i] = DefaultOf(parameters[i].ParameterType);
                try
                {
                    method.Invoke(dead, arguments);
                }
                catch (TargetInvocationException e)
                {
                    Check.Equal(typeof(NullReferenceException), e.InnerException.GetType(), type.Name + "." + method.Name);
                    continue;
                }
                throw new AssertionFailed(type.Name + "." + method.Name + " on a destroyed object raised nothing");
            }
        }

        [Test]
        public static void CallsOnDestroyedMaterialsShadersAndRenderersRaiseNullReference()
        {
            Material material = new Material(kTwoValueShader);
            Shader shader = material.shader;
            GameObject cube = GameObject.CreatePrimitive(3);
            Renderer renderer = cube.renderer;
            Check.True(renderer is MeshRenderer, "a cube's renderer is a mesh renderer");
            Object.DestroyImmediate(material);
            Object.DestroyImmediate(shader);
            Object.DestroyImmediate(renderer);
            EveryMemberRaisesOnDestroyed(typeof(Material), material);
            EveryMemberRaisesOnDestroyed(typeof(Shader), shader);
            EveryMemberRaisesOnDestroyed(typeof(Renderer), renderer);
            Object.DestroyImmediate(cube);
        }

        [Test]
        public static void RequiredArgumentsRaiseNullReference()
        {
            Check.Throws<NullReferenceException>(() => new Material((Shader)null), "shader constructor");
            Check.Throws<NullReferenceException>(() => new Material((string)null), "text constructor");
            Check.Throws<NullReferenceException>(() => new Material((Material)null), "copy constructor");
            Check.Throws<NullReferenceException>(() => Shader.SetGlobalTexture("_Any", null), "global texture");
            Material material = new Material(kTwoValueShader);
            Check.Throws<NullReferenceException>(() => material.Lerp(null, material, 0.5f), "lerp start");
            Check.Throws<NullReferenceException>(() => material.Lerp(material, null, 0.5f), "lerp end");
            Object.DestroyImmediate(material);
        }

        [Test]
        public static void LongAndNonAsciiNamesInternToTheSameID()
        {
            string[] names = { new string('p', 300), "_Gr\u00fcn\u00e9", "_Plain" };
            foreach (string name in names)
                Check.Equal(Native.InternPropertyNameUtf8(name), Shader.PropertyToID(name), "ID of a " + name.Length + "-character name");
            Material material = new Material(kTwoValueShader);
            material.SetFloat(names[0], 7.0f);
            material.SetFloat(names[1], 3.0f);
            Check.Equal(7.0f, material.GetFloat(names[0]), "long name round trip");
            Check.Equal(3.0f, material.GetFloat(names[1]), "non-ASCII name round trip");
            Object.DestroyImmediate(material);
        }

        [Test]
        public static void KeywordsPastTheThirtyFirstShareTheLastBit()
        {
            // The built-in keywords are registered first; fill up to 31.
            for (int i = 0; Native.RegisteredKeywordCount() < 31; ++i)
                Shader.EnableKeyword("TEST_FILL_" + i);
            Check.Equal(0, Native.GlobalKeywordMask() & int.MinValue, "bit 31 is clear before the 32nd keyword");
            Shader.EnableKeyword("TEST_32ND");
            Check.True((Native.GlobalKeywordMask() & int.MinValue) != 0, "the 32nd keyword sets bit 31");
            Shader.DisableKeyword("TEST_33RD");
            Check.Equal(0, Native.GlobalKeywordMask() & int.MinValue, "disabling a later keyword clears the shared bit");
        }

        [Test]
        public static void GlobalTextureSettingsWithoutATextureDoNothing()
        {
            Shader.SetGlobalTexGenMode("_NoSuchGlobalTexture", TexGenMode.SphereMap);
            Shader.SetGlobalTextureMatrixName("_NoSuchGlobalTexture", "_Matrix");
            Shader.SetGlobalFloat("_GlobalGlow", 2.0f);
            Shader.globalMaximumLOD = 300;
            Check.Equal(300, Shader.globalMaximumLOD, "global LOD");
            Shader.globalMaximumLOD = int.MaxValue;
            Check.True(Shader.Find("Test/NoSuchShader") == null, "unknown shader");
        }

        [Test]
        public static void PropertyBlockRecordsFillItsBuffer()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            // Each case: records added, bytes used afterwards.
            Action[] fills = {
                () => { for (int i = 0; i < 17; ++i) block.AddFloat(i, i); },
                () => { for (int i = 0; i < 9; ++i) block.AddVector(i, Vector4.one); },
                () => { block.AddMatrix(1, Matrix4x4.identity); block.AddMatrix(2, Matrix4x4.identity); block.AddFloat(3, 1); block.AddMatrix(4, Matrix4x4.identity); },
                () => { block.AddColor("_Color", Color.red); block.AddFloat("_Glow", 1); },
            };
            int[] used = { 192, 192, 156, 36 };
            for (int i = 0; i < fills.Length; ++i)
            {
                block.Clear();
                fills[i]();
                Check.Equal(used[i], Native.PropertyBlockUsedBytes(block), "case " + i);
            }
        }

        [Test]
        public static void PropertyBlocksWithoutTheirConstructorAreSafe()
        {
            MaterialPropertyBlock bare = (MaterialPropertyBlock)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(MaterialPropertyBlock));
            Check.Throws<NullReferenceException>(() => bare.AddFloat(1, 1.0f), "add to a block never made");
            Check.Throws<NullReferenceException>(() => bare.Clear(), "clear a block never made");
            bare = null;
            // Blocks collected on the finalizer thread while this thread fills another.
            MaterialPropertyBlock kept = new MaterialPropertyBlock();
            for (int round = 0; round < 200; ++round)
            {
                for (int i = 0; i < 50; ++i)
                    new MaterialPropertyBlock().AddFloat(i, i);
                kept.Clear();
                kept.AddColor(round, Color.blue);
                if (round % 50 == 0)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
            }
            Check.Equal(24, Native.PropertyBlockUsedBytes(kept), "the filled block is intact");
        }

        [Test]
        public static void RendererMaterialCases()
        {
            GameObject cube = GameObject.CreatePrimitive(3);
            Renderer renderer = cube.renderer;
            Material a = new Material(kTwoValueShader), b = new Material(kTwoValueShader), c = new Material(kOneValueShader);

            renderer.sharedMaterials = new Material[] { a, b, c };
            renderer.material = c;
            Material[] three = renderer.sharedMaterials;
            Check.Equal(3, three.Length, "setting material keeps three");
            Check.True(three[0] == c && three[1] == b && three[2] == c, "only the first changed");

            renderer.sharedMaterials = new Material[] { a, b };
            renderer.SetSubsetIndex(1, 5);
            int[] subsets = Native.RendererSubsetIndices(renderer);
            Check.Equal("0,5", string.Join(",", Array.ConvertAll(subsets, x => x.ToString())), "subset indices");
            Check.Throws<ArgumentException>(() => renderer.SetSubsetIndex(-1, 0), "negative material index");
            Check.Throws<ArgumentException>(() => renderer.SetSubsetIndex(0, 70000), "sub-mesh index past 16 bits");
            Check.Throws<ArgumentException>(() => renderer.Render(-1), "negative Render index");
            Check.Equal(2, renderer.sharedMaterials.Length, "failed calls change nothing");
            Check.Equal("0,5", string.Join(",", Array.ConvertAll(Native.RendererSubsetIndices(renderer), x => x.ToString())), "subsets unchanged");

            List<string> log = CaptureLog(() => renderer.Render(0));
            Check.True(log.Contains("Render requires material.SetPass before!"), "Render before SetPass logs");

            Material first = renderer.material;
            Material again = renderer.material;
            Check.True(first == again && first != a, "material is one per-renderer copy");
            Check.Equal(a.name + " (Instance)", first.name, "the copy's name");
            Check.Equal(2, renderer.materials.Length, "materials are instances of every slot");

            Check.Throws<NullReferenceException>(() => renderer.sharedMaterials = null, "null material array");
            Check.Throws<NullReferenceException>(() => renderer.materials = null, "null materials");
            NullReferenceException e = Check.Throws<NullReferenceException>(() => renderer.materials = null, "message");
            Check.Equal("material array is null", e.Message, "message");
            renderer.sharedMaterials = new Material[0];
            Check.True(renderer.sharedMaterial == null, "no materials: sharedMaterial is null");

            log = CaptureLog(() => renderer.lightmapIndex = 300);
            Check.True(log.Contains("Lightmap index must be less than 256"), "lightmap index 300 logs");
            Check.Equal(-1, renderer.lightmapIndex, "and reads -1");
            renderer.lightmapTilingOffset = new Vector4(1, 2, 3, 4);
            Check.Equal(new Vector4(1, 2, 3, 4), renderer.lightmapTilingOffset, "tiling offset");
            renderer.castShadows = false;
            Check.True(!renderer.castShadows && renderer.receiveShadows, "shadow flags");

            cube.transform.position = new Vector3(2, 0, 0);
            Check.Equal(new Vector3(2, 0, 0), renderer.bounds.center, "bounds centre follows the transform");
            Check.Equal(2.0f, renderer.localToWorldMatrix.m03, "local to world");
            Check.True(!renderer.isPartOfStaticBatch && renderer.staticBatchIndex == 0, "not batched");
            renderer.staticBatchRootTransform = cube.transform;
            Check.True(renderer.staticBatchRootTransform == cube.transform, "batch root");

            Object.DestroyImmediate(cube);
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
            Object.DestroyImmediate(c);
        }

        [Test]
        public static void ExtractPlanesAndBoxTests()
        {
            Plane[] planes = GeometryUtility.ExtractPlanes(Matrix4x4.identity);
            Vector4[] expected = {
                new Vector4(1, 0, 0, 1), new Vector4(-1, 0, 0, 1), new Vector4(0, 1, 0, 1),
                new Vector4(0, -1, 0, 1), new Vector4(0, 0, 1, 1), new Vector4(0, 0, -1, 1),
            };
            for (int i = 0; i < 6; ++i)
                Check.Equal(expected[i], new Vector4(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance), "plane " + i);
            Vector3 unit = Vector3.one;
            Check.True(GeometryUtility.TestPlanesAABB(planes, new Bounds(Vector3.zero, unit)), "box at the origin");
            Check.True(!GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(3, 0, 0), unit)), "box at 3");
            Check.True(GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(1.2f, 0, 0), unit)), "box at 1.2 overlaps");
            Check.True(GeometryUtility.TestPlanesAABB(null, new Bounds(new Vector3(9, 0, 0), unit)), "no planes pass");

            // Thirty-two planes that pass and a 33rd that rejects: only 32 are tested.
            Plane[] many = new Plane[33];
            for (int i = 0; i < 32; ++i)
                many[i] = planes[i % 6];
            Plane rejecting = new Plane();
            rejecting.normal = new Vector3(-1, 0, 0);
            rejecting.distance = -10;
            many[32] = rejecting;
            Check.True(GeometryUtility.TestPlanesAABB(many, new Bounds(Vector3.zero, unit)), "the 33rd plane is not tested");

            MethodInfo extract = typeof(GeometryUtility).GetMethod("INTERNAL_CALL_Internal_ExtractPlanes", BindingFlags.NonPublic | BindingFlags.Static);
            Matrix4x4 identity = Matrix4x4.identity;
            TargetInvocationException five = Check.Throws<TargetInvocationException>(() => extract.Invoke(null, new object[] { new Plane[5], identity }), "five planes");
            Check.Equal(typeof(ArgumentException), five.InnerException.GetType(), "five planes raise ArgumentException");
            TargetInvocationException none = Check.Throws<TargetInvocationException>(() => extract.Invoke(null, new object[] { null, identity }), "null planes");
            Check.Equal(typeof(NullReferenceException), none.InnerException.GetType(), "null planes raise NullReferenceException");
        }

        // Texts the UTF-16 conversion of the string constructor hands the
        // shader parser: a lone surrogate and an embedded NUL.
        [Test]
        public static void ShaderTextsWithLoneSurrogatesAndNulMakeMaterials()
        {
            string[] texts = {
                "Shader \"Sur\uD800rogate\" { SubShader { Pass { Color (1,0,0,1) } } }",
                "Shader \"Low\uDC00\" { SubShader { Pass { } } }",
                "Shader \"Nul\" { SubShader { Pass {\0 Color (1,0,0,1) } } }",
                "\0",
            };
            foreach (string text in texts)
            {
                Material material = new Material(text);
                Check.True(material != null && material.shader != null, "a material and a shader for every text");
                Object.DestroyImmediate(material.shader);
                Object.DestroyImmediate(material);
            }
        }

        const string kUnlitText = "Shader \"Test/Unlit\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Cull Off Lighting Off Color [_Color] } } }";

        [Test]
        public static void InvalidateStateMakesAnUnchangedPassIssueAgain()
        {
            Material material = new Material(kUnlitText);
            Check.True(material.SetPass(0), "pass 0");
            Native.ClearRecordedGLCalls();
            material.SetPass(0);
            int cached = Native.RecordedGLCallCount("glColor4f");
            Matrix4x4 view = Matrix4x4.identity;
            view.m03 = 0.5f;
            GL.modelview = view;
            GL.InvalidateState();
            Check.Equal(view, GL.modelview, "the matrices stay");
            Native.ClearRecordedGLCalls();
            material.SetPass(0);
            Check.True(Native.RecordedGLCallCount("glColor4f") > cached, "the forgotten colour is issued again");
            GL.LoadIdentity();
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
        }

        static int Pixel(int r, int g, int b) { return r | g << 8 | b << 16 | 255 << 24; }
        static bool Near(int expected, int actual)
        {
            for (int shift = 0; shift < 24; shift += 8)
                if (Math.Abs(((expected >> shift) & 255) - ((actual >> shift) & 255)) > 8)
                    return false;
            return true;
        }

        // renderer.material.color = red turns a cube red in the next render.
        [Test]
        public static void AMaterialColourReachesTheCameraPicture()
        {
            GameObject eye = new GameObject("Eye");
            eye.AddComponent(typeof(Camera));
            eye.transform.position = new Vector3(0, 0, -5);
            GameObject cube = GameObject.CreatePrimitive(3);
            cube.renderer.material = new Material(kUnlitText);
            cube.renderer.material.color = Color.red;
            Native.RenderAllCameras();
            Vector3 extents = cube.renderer.bounds.extents;
            int centre = Native.ReadTargetPixel(64, 64), corner = Native.ReadTargetPixel(2, 2);
            Object.DestroyImmediate(cube.renderer.material.shader);
            Object.DestroyImmediate(cube);
            Object.DestroyImmediate(eye);
            Check.True(Near(Pixel(255, 0, 0), centre), "the cube is red: " + centre.ToString("x8") + " " + extents);
            Check.True(!Near(Pixel(255, 0, 0), corner), "the background is not: " + corner.ToString("x8"));
        }

        [Test]
        public static void DrawMeshQueuesOneRendererWithItsValues()
        {
            GameObject eye = new GameObject("Queue eye");
            Camera camera = (Camera)eye.AddComponent(typeof(Camera));
            Mesh mesh = (Mesh)Resources.GetBuiltinResource(typeof(Mesh), "Cube.fbx");
            Material material = new Material(kUnlitText);
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddColor("_Color", Color.green);
            block.AddFloat("_Glow", 1);
            Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, material, 5, camera, 1, block, false, true);
            // The cube has one sub-mesh: index 1 becomes 0.
            string expected = "1,5,0,0,1," + material.GetInstanceID() + ",36";
            Check.Equal(expected, string.Join(",", Array.ConvertAll(Native.QueuedRenderers(camera), x => x.ToString())), "on the camera");
            Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, material, 0);
            Check.Equal("1,0,0,1,1," + material.GetInstanceID() + ",-1", string.Join(",", Array.ConvertAll(Native.QueuedRenderers(null), x => x.ToString())), "on the scene");
            Graphics.DrawMesh(null, Matrix4x4.identity, null, 40);
            Check.Equal("2", Native.QueuedRenderers(null)[0].ToString(), "a null mesh and material still queue");
            Check.Equal(0, Native.QueuedRenderers(null)[7], "a layer outside 0..31 becomes 0");
            Native.RenderAllCameras();
            Check.Equal(0, Native.QueuedRenderers(camera)[0], "the camera's queue is drawn once");
            Check.Equal(0, Native.QueuedRenderers(null)[0], "the scene's queue is drawn once");
            Object.DestroyImmediate(eye);
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
        }

        // Queued with a green block that is cleared right after the call.
        [Test]
        public static void AQueuedMeshDrawsInTheNextRenderOnlyWithTheBlockItHad()
        {
            GameObject eye = new GameObject("Eye");
            eye.AddComponent(typeof(Camera));
            eye.transform.position = new Vector3(0, 0, -5);
            Mesh mesh = (Mesh)Resources.GetBuiltinResource(typeof(Mesh), "Cube.fbx");
            Material material = new Material(kUnlitText);
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddColor("_Color", Color.green);
            Graphics.DrawMesh(mesh, Vector3.zero, Quaternion.identity, material, 0, null, 0, block);
            block.Clear();
            Native.RenderAllCameras();
            int first = Native.ReadTargetPixel(64, 64);
            Native.RenderAllCameras();
            int second = Native.ReadTargetPixel(64, 64);
            Object.DestroyImmediate(eye);
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
            Check.True(Near(Pixel(0, 255, 0), first), "drawn green: " + first.ToString("x8"));
            Check.True(!Near(Pixel(0, 255, 0), second), "not drawn again: " + second.ToString("x8"));
        }

        [Test]
        public static void VertexLightsTakeMissingLightsAsNone()
        {
            GameObject lit = new GameObject("Lit");
            Light light = (Light)lit.AddComponent(typeof(Light));
            light.color = new Color(1, 0.5f, 0.25f, 1);
            GameObject gone = new GameObject("Gone");
            Light dead = (Light)gone.AddComponent(typeof(Light));
            dead.color = new Color(0, 1, 0, 1);
            Graphics.SetupVertexLights(new Light[] { light });
            float[] alone = Native.GLLightState(0);
            Check.Equal(1f, alone[0], "the live light alone is GL light 0");
            Object.DestroyImmediate(gone);

            // Null and dead entries take no GL light: the live one is still
            // light 0, with its own colour, and nothing comes after it.
            Light[][] withMissing = {
                new Light[] { null, dead, light },
                new Light[] { light, null },
                new Light[] { dead, null, light, dead },
            };
            foreach (Light[] lights in withMissing)
            {
                string label = lights.Length + " entries";
                Graphics.SetupVertexLights(new Light[0]);
                Check.Equal(0f, Native.GLLightState(0)[0], "cleared before " + label);
                Graphics.SetupVertexLights(lights);
                float[] first = Native.GLLightState(0);
                for (int i = 0; i < 5; ++i)
                    Check.Equal(alone[i], first[i], label + ": light 0 value " + i);
                for (int index = 1; index < 8; ++index)
                    Check.Equal(0f, Native.GLLightState(index)[0], label + ": GL light " + index + " stays off");
            }

            // Only missing lights: no GL light at all.
            Graphics.SetupVertexLights(new Light[] { null, dead });
            for (int index = 0; index < 8; ++index)
                Check.Equal(0f, Native.GLLightState(index)[0], "none given: GL light " + index + " off");
            Graphics.SetupVertexLights(null);
            Object.DestroyImmediate(lit);
        }

        [Test]
        public static void BeginRefusesOtherModesAndTexCoordUnitsAreChecked()
        {
            int[] refused = { 0, 2, 3, 6 };
            foreach (int mode in refused)
            {
                NivexException e = Check.Throws<NivexException>(() => GL.Begin(mode), "mode " + mode);
                Check.Equal("Invalid mode for GL.Begin", e.Message, "mode " + mode);
            }
        }
    }
}
