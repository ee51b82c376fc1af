using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // The drawing calls on a real (headless) device, run from
    // tests/Runtime/Mono/DrawingBindingsTests.cpp, which reads the pixels.
    // Each check throws on a failed expectation.
    public static class DrawingChecks
    {
        public const string kUnlit = "Shader \"Check/Unlit\" { Properties { _Color (\"c\", Color) = (1,1,1,1) } SubShader { Pass { Cull Off ZTest Always Color [_Color] } } }";
        public const string kTwoPasses = "Shader \"Check/TwoPasses\" { SubShader { Pass { Cull Off ZTest Always Color (1,0,0,1) } Pass { Cull Off ZTest Always Color (0,0,1,1) } } }";
        public const string kGlobalTint = "Shader \"Check/GlobalTint\" { SubShader { Pass { Cull Off ZTest Always Color [_Tint] } } }";
        public const string kVertexColor = "Shader \"Check/VertexColor\" { SubShader { Pass { Cull Off ZTest Always ZWrite Off BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color } } } }";
        const string kTwoValueShader =
            "Shader \"Check/TwoValues\" { Properties { _Glow (\"Glow\", Float) = 0.5 _Tint (\"Tint\", Color) = (1,0,0,1) } " +
            "SubShader { Tags { \"Kind\" = \"First\" } Pass { Color [_Tint] } } }";
        const string kOneValueShader =
            "Shader \"Check/OneValue\" { Properties { _Glow (\"Glow\", Float) = 4 } SubShader { Pass { Color (1,1,1,1) } } }";

        static List<string> s_Log = new List<string>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text); }
        static int CountLogged(string text, Action action)
        {
            s_Log.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return s_Log.FindAll(t => t == text).Count;
        }

        static Matrix4x4 Translation(float x)
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m03 = x;
            return m;
        }

        static void Quad(float x0, float y0, float x1, float y1, Color color)
        {
            GL.Begin(GL.QUADS);
            GL.Color(color);
            GL.Vertex3(x0, y0, 0);
            GL.Vertex3(x0, y1, 0);
            GL.Vertex3(x1, y1, 0);
            GL.Vertex3(x1, y0, 0);
            GL.End();
        }

        public static void MatrixStacks()
        {
            GL.LoadIdentity();
            int full = CountLogged("Matrix stack full depth reached", () => {
                for (int i = 1; i <= 16; ++i)
                {
                    GL.modelview = Translation(i);
                    GL.PushMatrix();
                }
            });
            Check.Equal(3, full, "the sixteenth push logs once per stack");
            for (int i = 15; i >= 1; --i)
            {
                GL.PopMatrix();
                Check.Equal(Translation(i), GL.modelview, "pop restores push " + i);
            }
            int empty = CountLogged("Matrix stack empty", () => GL.PopMatrix());
            Check.Equal(3, empty, "a pop at depth 1 logs once per stack");

            GL.LoadIdentity();
            GL.MultMatrix(Translation(0.25f));
            GL.PushMatrix();
            GL.MultMatrix(Translation(0.75f));
            GL.PopMatrix();
            Check.Equal(Translation(0.25f), GL.modelview, "the pushed world matrix is back");

            GL.MultMatrix(Translation(0.5f));
            GL.InvalidateState();
            Check.Equal(Translation(0.5f), GL.modelview, "InvalidateState keeps the matrices");
            GL.LoadIdentity();
        }

        public static void BeginModesAndUnits()
        {
            int[] accepted = { 4, 5, 7, 1 };
            foreach (int mode in accepted)
            {
                GL.Begin(mode);
                GL.End();
            }
            int[] refused = { 0, 2, 3, 6 };
            foreach (int mode in refused)
            {
                NivexException e = Check.Throws<NivexException>(() => GL.Begin(mode), "mode " + mode);
                Check.Equal("Invalid mode for GL.Begin", e.Message, "mode " + mode);
            }
            Check.Equal(1, CountLogged("Invalid unit for texcoord", () => GL.MultiTexCoord2(8, 0, 0)), "unit 8");
            Check.Equal(1, CountLogged("Invalid unit for texcoord", () => GL.MultiTexCoord3(-1, 0, 0, 0)), "unit -1");
            Check.Equal(0, CountLogged("Invalid unit for texcoord", () => GL.MultiTexCoord(7, Vector3.one)), "unit 7");
        }

        public static void Clear(bool depth, bool color)
        {
            GL.Clear(depth, color, Color.red);
        }

        // A green quad over the bottom-left quarter in unit coordinates.
        public static void GreenQuarter()
        {
            Material lines = new Material(kVertexColor);
            Check.True(lines.SetPass(0), "vertex-colour pass");
            GL.PushMatrix();
            GL.LoadOrtho();
            Quad(0, 0, 0.5f, 0.5f, Color.green);
            GL.PopMatrix();
            Object.DestroyImmediate(lines.shader);
            Object.DestroyImmediate(lines);
        }

        // Draws the mesh over the picture with pass 1 (blue) after refused
        // SetPass calls; the last pass record must keep pass 1.
        public static void RefusedPassesKeepTheLastOne(Mesh mesh)
        {
            Material material = new Material(kTwoPasses);
            Check.Equal(2, material.passCount, "two passes");
            Check.True(material.SetPass(1), "pass 1");
            int logged = CountLogged("Trying to access pass 2, but material 'Check/TwoPasses' subshader (0) has only 2 valid passes.",
                                     () => Check.True(!material.SetPass(2), "SetPass(passCount) fails"));
            Check.Equal(1, logged, "SetPass(passCount) logs");
            logged = CountLogged("Trying to access pass -1, but material 'Check/TwoPasses' subshader (0) has only 2 valid passes.",
                                 () => Check.True(!material.SetPass(-1), "SetPass(-1) fails"));
            Check.Equal(1, logged, "SetPass(-1) logs");
            Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
        }

        // With the last pass's shader gone, DrawMeshNow logs and draws nothing.
        public static void DrawMeshNowWithoutAPass(Mesh mesh)
        {
            Material material = new Material(kUnlit);
            Check.True(material.SetPass(0), "pass 0");
            Object.DestroyImmediate(material.shader);
            int logged = CountLogged("DrawMesh requires material.SetPass before!", () => Graphics.DrawMeshNow(mesh, Vector3.zero, Quaternion.identity));
            Check.Equal(1, logged, "DrawMeshNow before a SetPass logs");
            Check.Throws<NullReferenceException>(() => Graphics.DrawMeshNow(null, Matrix4x4.identity), "null mesh");
            Object.DestroyImmediate(material);
        }

        // The mesh drawn with a pass whose colour is the global "_Tint".
        public static void GlobalTint(Mesh mesh)
        {
            Shader.SetGlobalColor("_Tint", Color.blue);
            Material material = new Material(kGlobalTint);
            Check.True(material.SetPass(0), "pass 0");
            Graphics.DrawMeshNow(mesh, Matrix4x4.identity, 0);
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
        }

        // The short overloads against the full ones: kind 0 draws the short
        // form, 1 the long one.
        public static void DrawMeshNowForm(Mesh mesh, int kind)
        {
            Material material = new Material(kUnlit);
            material.color = Color.green;
            Check.True(material.SetPass(0), "pass 0");
            if (kind == 0)
                Graphics.DrawMeshNow(mesh, Matrix4x4.identity);
            else
                Graphics.DrawMeshNow(mesh, Matrix4x4.identity, -1);
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
        }

        public static void DrawTextureForm(Texture texture, int kind)
        {
            GL.PushMatrix();
            GL.LoadPixelMatrix(0, 64, 0, 64);
            Rect r = new Rect(8, 8, 32, 32);
            if (kind == 0)
                Graphics.DrawTexture(r, texture);
            else
                Graphics.DrawTexture(r, texture, new Rect(0, 0, 1, 1), 0, 0, 0, 0, new Color32(128, 128, 128, 128), null);
            GL.PopMatrix();
        }

        // A destroyed material draws as no material. Its shader goes too, so
        // later checks in the process do not find it.
        public static void DrawTextureWithDestroyedMaterial(Texture texture)
        {
            Material material = new Material(kUnlit);
            Shader shader = material.shader;
            Object.DestroyImmediate(material);
            GL.PushMatrix();
            GL.LoadPixelMatrix(0, 64, 0, 64);
            Graphics.DrawTexture(new Rect(8, 8, 32, 32), texture, material);
            GL.PopMatrix();
            Object.DestroyImmediate(shader);
        }

        public static void BlitsWithoutMaterialLog()
        {
            Check.Equal(1, CountLogged("Graphics.Blit: material is null", () => Graphics.Blit(null, null, null)), "Blit");
            Check.Equal(1, CountLogged("Graphics.BlitMultiTap: material is null", () => Graphics.BlitMultiTap(null, null, null, Vector2.zero)), "BlitMultiTap");
        }

        public static void MaterialValuesQueuesAndTags()
        {
            Material material = new Material(kTwoValueShader);
            Check.Equal("Check/TwoValues", material.shader.name, "the text's shader");
            Check.True(material.shader.isSupported, "supported on the device");
            Check.True(material.HasProperty("_Glow") && !material.HasProperty("_Missing"), "declared properties");
            Check.Equal(0.5f, material.GetFloat("_Glow"), "declared default");
            material.color = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            Check.Equal(material.GetColor("_Color"), material.color, "color is _Color");
            material.SetVector("_Tint", new Vector4(1, 2, 3, 4));
            Check.Equal(new Vector4(1, 2, 3, 4), material.GetVector("_Tint"), "vector round trip");
            material.renderQueue = 2000;
            Check.Equal(2000, material.renderQueue, "a script's queue reads back without its flag bit");
            Check.Equal("First", material.GetTag("Kind", false), "subshader tag");
            Check.Equal("", material.GetTag("Absent", false), "missing tag gives the empty default");
            Check.Equal("dflt", material.GetTag("Absent", true, "dflt"), "given default");
            Material copy = new Material(material);
            Check.Equal(new Vector4(1, 2, 3, 4), copy.GetVector("_Tint"), "the copy has the source's saved values");
            Check.True(copy.GetInstanceID() < 0, "script materials have negative IDs");
            Material fromShader = new Material(material.shader);
            Check.Equal(0.5f, fromShader.GetFloat("_Glow"), "a material of the shader has its defaults");
            Object.DestroyImmediate(fromShader);
            Object.DestroyImmediate(copy);
            Object.DestroyImmediate(material.shader);
            Object.DestroyImmediate(material);
        }

        public static void LerpClamps()
        {
            Material start = new Material(kTwoValueShader);
            Material end = new Material(kOneValueShader);
            Material target = new Material(kTwoValueShader);
            start.SetFloat("_Glow", 1.0f);
            target.Lerp(start, end, -1.0f);
            Check.Equal(1.0f, target.GetFloat("_Glow"), "t below 0 gives start's value");
            Check.Equal(new Color(1, 0, 0, 1), target.GetColor("_Tint"), "t below 0 keeps start's colour");
            target.Lerp(start, end, 2.0f);
            Check.Equal(4.0f, target.GetFloat("_Glow"), "t above 1 gives end's value");
            Check.Equal(new Color(0, 0, 0, 0), target.GetColor("_Tint"), "end lacks the colour: 0");
            Check.Equal(1, CountLogged("Trying to copy properties from null material.", () => target.CopyPropertiesFromMaterial(null)), "copy from null logs");
            // The shaders made from the texts go with their materials.
            foreach (Material material in new[] { start, end, target })
            {
                Shader shader = material.shader;
                Object.DestroyImmediate(material);
                Object.DestroyImmediate(shader);
            }
        }
    }
}
