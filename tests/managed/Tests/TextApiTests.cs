using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Test-only calls of this file (tests/managed/TextTestCalls.cpp).
    public static class TextNative
    {
        // A font without glyphs holding the names given.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Font MakeFont(bool dynamic, string[] names);
        // The text mesh's vertex count; clear empties the mesh afterwards.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int TextMeshVertexCount(TextMesh text, bool clear);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ApplyPendingGUIElements();
    }

    // GUI elements and their layer, GUI texts and textures, text meshes and
    // fonts against the real engine.
    public static class TextApiTests
    {
        static Font BuiltinFont() { return (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf"); }
        static Material NewMaterial(string name)
        {
            Material material = new Material("Shader \"Test/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }");
            material.name = name;
            return material;
        }

        static T NewElement<T>(string name, Vector3 position, Vector3 scale) where T : GUIElement
        {
            GameObject owner = new GameObject(name);
            owner.transform.position = position;
            owner.transform.localScale = scale;
            return (T)owner.AddComponent(typeof(T));
        }

        [DestroyedObjectCases]
        static DestroyedObjectCase[] TextClasses()
        {
            return new DestroyedObjectCase[] {
                new DestroyedObjectCase(typeof(GUIElement), o => o.AddComponent(typeof(GUIText))),
                new DestroyedObjectCase(typeof(GUIElement), o => o.AddComponent(typeof(GUITexture))),
                new DestroyedObjectCase(typeof(GUIText), o => o.AddComponent(typeof(GUIText))),
                new DestroyedObjectCase(typeof(GUITexture), o => o.AddComponent(typeof(GUITexture))),
                new DestroyedObjectCase(typeof(GUILayer), o => o.AddComponent(typeof(GUILayer))),
                new DestroyedObjectCase(typeof(TextMesh), o => o.AddComponent(typeof(TextMesh))),
                new DestroyedObjectCase(typeof(Font), o => TextNative.MakeFont(true, new string[0])),
            };
        }

        [Test]
        public static void TheGUIShortcutsAreTyped()
        {
            GameObject owner = new GameObject("Typed shortcuts");
            GUIText text = (GUIText)owner.AddComponent(typeof(GUIText));
            GUIText viaObject = owner.guiText;
            GUIText viaComponent = owner.transform.guiText;
            GUIElement element = owner.guiElement;
            Check.True(viaObject == text && viaComponent == text && element == text, "guiText and guiElement find the text");
            Check.True(owner.guiTexture == null, "no GUI texture");
            GameObject other = new GameObject("Typed texture");
            GUITexture texture = (GUITexture)other.AddComponent(typeof(GUITexture));
            GUITexture found = other.transform.guiTexture;
            Check.True(found == texture && other.guiElement == texture, "guiTexture and guiElement find the texture");
            Object.DestroyImmediate(owner);
            Object.DestroyImmediate(other);
        }

        [Test]
        public static void GUITextMaterialIsTheTextsOwnCopy()
        {
            GUIText bare = (GUIText)new GameObject("Bare text").AddComponent(typeof(GUIText));
            Material first = bare.material;
            Check.True(first != null, "a text without material and font gets one");
            Check.Equal("Font.mat (Instance)", first.name, "a copy of the built-in material");
            Check.True(bare.material == first, "the second call gives the same copy");

            // Each case: the text's font, its own material, the name of the copy.
            Material own = NewMaterial("Own");
            Font withMaterial = TextNative.MakeFont(false, new string[0]);
            withMaterial.material = own;
            Font withoutMaterial = TextNative.MakeFont(false, new string[0]);
            Material dead = NewMaterial("Dead");
            Object.DestroyImmediate(dead);
            object[,] cases = {
                { BuiltinFont(), null, "Arial.ttf (Instance)" },
                { withMaterial, null, "Own (Instance)" },
                { withoutMaterial, null, "Font.mat (Instance)" },
                { BuiltinFont(), own, "Own (Instance)" },
                { null, dead, "Font.mat (Instance)" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                GUIText text = (GUIText)new GameObject("Text " + i).AddComponent(typeof(GUIText));
                text.font = (Font)cases[i, 0];
                text.material = (Material)cases[i, 1];
                Material copy = text.material;
                Check.Equal((string)cases[i, 2], copy.name, "case " + i);
                Check.True(copy != own && text.material == copy, "case " + i + " keeps its copy");
                Object.DestroyImmediate(text.gameObject);
            }
            Object.DestroyImmediate(bare.gameObject);
            Object.DestroyImmediate(own);
            Object.DestroyImmediate(withMaterial);
            Object.DestroyImmediate(withoutMaterial);
        }

        [Test]
        public static void GUITextAndTextureValuesRoundTrip()
        {
            GUIText text = (GUIText)new GameObject("Stored text").AddComponent(typeof(GUIText));
            text.text = "Score";
            Check.Equal("Score", text.text, "text");
            text.text = null;
            Check.Equal("", text.text, "a null text reads empty");
            text.alignment = TextAlignment.Right;
            text.anchor = TextAnchor.LowerCenter;
            text.lineSpacing = 1.5f;
            text.tabSize = 8;
            text.fontSize = 21;
            text.fontStyle = FontStyle.Italic;
            text.pixelOffset = new Vector2(3, -4);
            Check.Equal(TextAlignment.Right, text.alignment, "alignment");
            Check.Equal(TextAnchor.LowerCenter, text.anchor, "anchor");
            Check.Equal(1.5f, text.lineSpacing, "line spacing");
            Check.Equal(8f, text.tabSize, "tab size");
            Check.Equal(21, text.fontSize, "font size");
            Check.Equal(FontStyle.Italic, text.fontStyle, "font style");
            Check.Equal(new Vector2(3, -4), text.pixelOffset, "pixel offset");
            // References: by instance ID, a destroyed object reads null.
            Font font = TextNative.MakeFont(false, new string[0]);
            text.font = font;
            Check.True(text.font == font, "font");
            Object.DestroyImmediate(font);
            Check.True(text.font == null, "a destroyed font reads null");

            GUITexture texture = (GUITexture)new GameObject("Stored texture").AddComponent(typeof(GUITexture));
            texture.color = new Color(0.25f, 0.5f, 0.75f, 1);
            texture.pixelInset = new Rect(-8, -4, 16, 8);
            Check.Equal(new Color(0.25f, 0.5f, 0.75f, 1), texture.color, "colour");
            Check.Equal(new Rect(-8, -4, 16, 8), texture.pixelInset, "pixel inset");
            Texture2D image = Native.MakeFramedTexture(4, 4, 1, -1, 0);
            texture.texture = image;
            Check.True(texture.texture == image, "texture");
            Object.DestroyImmediate(image);
            Check.True(texture.texture == null, "a destroyed texture reads null");
            Object.DestroyImmediate(text.gameObject);
            Object.DestroyImmediate(texture.gameObject);
        }

        [Test]
        public static void AnElementsHitTestUsesOnlyXAndY()
        {
            // The lower left quarter of the screen (the camera's full rectangle).
            GUITexture quarter = NewElement<GUITexture>("Quarter", new Vector3(0.25f, 0.25f, 0), new Vector3(0.5f, 0.5f, 1));
            Camera camera = (Camera)new GameObject("Half camera").AddComponent(typeof(Camera));
            float w = camera.pixelRect.width, h = camera.pixelRect.height;
            Check.True(w > 0 && h > 0, "the host has a screen");
            Check.Equal(new Rect(0, 0, w / 2, h / 2), quarter.GetScreenRect(), "screen rectangle");
            Check.Equal(quarter.GetScreenRect(), quarter.GetScreenRect(null), "no camera is the screen");
            // Each case: x, y, inside.
            object[,] points = { { 1f, 1f, true }, { w / 2 - 1, h / 2 - 1, true }, { w / 2, 1f, false }, { 1f, h / 2, false }, { -1f, 1f, false } };
            float[] depths = { 0, -50, 1000, float.NaN };
            for (int i = 0; i < points.GetLength(0); ++i)
            {
                foreach (float z in depths)
                {
                    Vector3 p = new Vector3((float)points[i, 0], (float)points[i, 1], z);
                    string what = "point " + i + " at z " + z;
                    Check.Equal((bool)points[i, 2], quarter.HitTest(p), what);
                    Check.Equal(quarter.HitTest(p), quarter.HitTest(p, null), what + " without a camera");
                }
            }
            // A camera's pixel rectangle stands in for the screen.
            camera.rect = new Rect(0, 0, 0.5f, 1);
            Check.Equal(new Rect(0, 0, w / 4, h / 2), quarter.GetScreenRect(camera), "against the camera");
            Check.True(!quarter.HitTest(new Vector3(w / 4 + 1, 1, 0), camera), "outside the camera's rectangle");
            Object.DestroyImmediate(camera.gameObject);
            Object.DestroyImmediate(quarter.gameObject);
        }

        [Test]
        public static void TheLayerFindsTheNearestElementInsideItsViewport()
        {
            Camera camera = (Camera)new GameObject("GUI camera").AddComponent(typeof(Camera));
            GUILayer layer = (GUILayer)camera.gameObject.AddComponent(typeof(GUILayer));
            GUITexture back = NewElement<GUITexture>("Back", new Vector3(0.5f, 0.5f, 0), Vector3.one);
            GUITexture front = NewElement<GUITexture>("Front", new Vector3(0.5f, 0.5f, 1), Vector3.one);
            GUITexture ignored = NewElement<GUITexture>("Ignored", new Vector3(0.5f, 0.5f, 5), Vector3.one);
            ignored.gameObject.layer = 2;
            TextNative.ApplyPendingGUIElements();
            Vector3 centre = new Vector3(camera.pixelRect.width / 2, camera.pixelRect.height / 2, 0);
            Check.True(layer.HitTest(centre) == front, "the greater z wins");
            front.transform.position = new Vector3(0.5f, 0.5f, -1);
            Check.True(layer.HitTest(centre) == back, "after moving the front one behind");
            camera.cullingMask = ~(1 << back.gameObject.layer);
            Check.True(layer.HitTest(centre) == null, "elements the camera does not see are never hit");
            camera.cullingMask = -1;
            camera.rect = new Rect(0, 0, 0.25f, 0.25f);
            Check.True(layer.HitTest(centre) == null, "outside the camera's viewport");
            Check.True(layer.HitTest(new Vector3(1, 1, 0)) == back, "inside the viewport");
            Object.DestroyImmediate(camera.gameObject);
            Object.DestroyImmediate(back.gameObject);
            Object.DestroyImmediate(front.gameObject);
            Object.DestroyImmediate(ignored.gameObject);
        }

        [Test]
        public static void TextMeshSettersRebuildOnlyForChangedValues()
        {
            TextMesh mesh = (TextMesh)new GameObject("3D text").AddComponent(typeof(TextMesh));
            mesh.text = "Hi";
            Check.Equal(8, TextNative.TextMeshVertexCount(mesh, true), "two glyphs");
            Font other = TextNative.MakeFont(false, new string[0]);
            // Each case: a setter given the value the mesh holds, then a new one.
            Action[,] setters = {
                { () => mesh.text = "Hi", () => mesh.text = "Ho" },
                { () => mesh.font = null, () => mesh.font = BuiltinFont() },
                { () => mesh.fontSize = 0, () => mesh.fontSize = 12 },
                { () => mesh.fontStyle = FontStyle.Normal, () => mesh.fontStyle = FontStyle.Bold },
                { () => mesh.offsetZ = 0, () => mesh.offsetZ = 2 },
                { () => mesh.alignment = TextAlignment.Left, () => mesh.alignment = TextAlignment.Center },
                { () => mesh.anchor = TextAnchor.UpperLeft, () => mesh.anchor = TextAnchor.MiddleCenter },
                { () => mesh.characterSize = 1, () => mesh.characterSize = 2 },
                { () => mesh.lineSpacing = 1, () => mesh.lineSpacing = 3 },
                { () => mesh.tabSize = 4, () => mesh.tabSize = 6 },
            };
            for (int i = 0; i < setters.GetLength(0); ++i)
            {
                setters[i, 0]();
                Check.Equal(0, TextNative.TextMeshVertexCount(mesh, true), "case " + i + ": the same value rebuilds nothing");
                setters[i, 1]();
                Check.True(TextNative.TextMeshVertexCount(mesh, true) > 0, "case " + i + ": a new value rebuilds");
            }
            Check.Equal("Ho", mesh.text, "text");
            Check.True(mesh.font == BuiltinFont(), "font");
            Check.True(mesh.fontSize == 12 && mesh.fontStyle == FontStyle.Bold && mesh.offsetZ == 2, "size, style and offset");
            Check.True(mesh.alignment == TextAlignment.Center && mesh.anchor == TextAnchor.MiddleCenter, "alignment and anchor");
            Check.True(mesh.characterSize == 2 && mesh.lineSpacing == 3 && mesh.tabSize == 6, "character size, spacing and tabs");
            // The font is held by instance ID: a destroyed one still counts as the value held.
            mesh.font = other;
            TextNative.TextMeshVertexCount(mesh, true);
            Object.DestroyImmediate(other);
            mesh.font = null;
            Check.True(TextNative.TextMeshVertexCount(mesh, true) > 0, "replacing a destroyed font rebuilds");
            Check.True(mesh.font == null, "no font");
            Object.DestroyImmediate(mesh.gameObject);
        }

        [Test]
        public static void FontNamesCharactersAndMaterial()
        {
            Font dynamicFont = TextNative.MakeFont(true, new[] { "Helvetica", "Arial" });
            Check.Equal("Helvetica,Arial", string.Join(",", dynamicFont.fontNames), "names read back");
            // Each case: names written, names read back.
            string[][] written = { new[] { "Courier", null, "" }, null, new string[0], new[] { "Menlo" } };
            string[] read = { "Courier,,", "", "", "Menlo" };
            for (int i = 0; i < written.Length; ++i)
            {
                dynamicFont.fontNames = written[i];
                Check.Equal(read[i], string.Join(",", dynamicFont.fontNames), "case " + i);
            }
            Font fixedFont = TextNative.MakeFont(false, new[] { "Kept" });
            List<string> log = LogRecorder.Capture(() => fixedFont.fontNames = new[] { "Other" });
            Check.True(log.Contains("Font.names can only be set for dynamic fonts."), "a font that is not dynamic refuses new names");
            Check.Equal("Kept", string.Join(",", fixedFont.fontNames), "and keeps its own");

            Font builtin = BuiltinFont();
            Check.True(builtin.HasCharacter('A') && builtin.HasCharacter('\u00ff'), "the built-in font has these glyphs");
            Check.True(!builtin.HasCharacter('\u4e00') && !builtin.HasCharacter('\uffff'), "and lacks these");
            Check.True(!dynamicFont.HasCharacter('A'), "a dynamic font here has no glyphs");

            Check.True(builtin.material != null && builtin.material.name == "Arial.ttf", "the built-in font's material");
            Material material = NewMaterial("Font material");
            fixedFont.material = material;
            Check.True(fixedFont.material == material, "material");
            Object.DestroyImmediate(material);
            Check.True(fixedFont.material == null, "a destroyed material reads null");
            fixedFont.material = null;
            Check.True(fixedFont.material == null, "no material");
            Object.DestroyImmediate(dynamicFont);
            Object.DestroyImmediate(fixedFont);
        }
    }
}
