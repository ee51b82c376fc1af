using System;
using System.Collections.Generic;
using System.Security;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Textures, cube maps and render textures against the real engine and
    // the headless device.
    public static class TextureApiTests
    {
        const string kNotReadable = "is not readable, the texture memory can not be accessed from scripts";

        static List<string> CaptureLog(Action action) { return LogRecorder.Capture(action); }

        static void Raises<E>(Action action, string contains, string what) where E : Exception
        {
            E e = Check.Throws<E>(action, what);
            if (contains != null)
                Check.True(e.Message.Contains(contains), what + ": message '" + e.Message + "'");
        }

        static void SameColor(Color expected, Color actual, string what)
        {
            Check.True(Mathf.Abs(expected.r - actual.r) < 0.01f && Mathf.Abs(expected.g - actual.g) < 0.01f &&
                       Mathf.Abs(expected.b - actual.b) < 0.01f && Mathf.Abs(expected.a - actual.a) < 0.01f,
                       what + ": expected " + expected + ", read " + actual);
        }

        [Test]
        public static void NewTextureHasDefaultFormatMipChainAndLevelSizes()
        {
            Texture2D texture = new Texture2D(64, 32);
            Check.Equal(TextureFormat.ARGB32, texture.format, "default format");
            Check.Equal(7, texture.mipmapCount, "mip levels of 64 x 32");
            Check.Equal(64, texture.width, "width");
            Check.Equal(512, texture.GetPixels(1).Length, "level 1 is 32 x 16");
            Color[] beyond = null;
            List<string> log = CaptureLog(() => beyond = texture.GetPixels(10));
            Check.True(log.Contains("Invalid mip level"), "level 10 is refused");
            Check.Equal(1, beyond.Length, "one colour for a level past the chain");
            SameColor(new Color(0, 0, 0, 0), beyond[0], "the colour of a refused level");
            Raises<Exception>(() => texture.width = 3, "read-only", "width setter");
            Raises<ArgumentException>(() => texture.GetPixels(0, 0, -1, 4), null, "negative block width");
            Raises<ArgumentException>(() => texture.SetPixels(0, 0, 4, -1, new Color[4]), null, "negative block height");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void InvalidCreationParametersRaiseAndLeaveNoObject()
        {
            int before = Object.FindObjectsOfType(typeof(Texture2D)).Length;
            foreach (int[] c in new int[][] { new[] { -1, 4, 5 }, new[] { 10001, 4, 5 }, new[] { 4, 4, 13 } })
                Raises<NivexException>(() => new Texture2D(c[0], c[1], (TextureFormat)c[2], false),
                                       "Failed to create texture because of invalid parameters.",
                                       "size " + c[0] + " x " + c[1] + " format " + c[2]);
            Check.Equal(before, Object.FindObjectsOfType(typeof(Texture2D)).Length, "no texture stays behind");
            Raises<NivexException>(() => new Cubemap(-4, TextureFormat.ARGB32, false),
                                   "Failed to create texture because of invalid parameters.", "cube map size -4");
        }

        [Test]
        public static void ReadableAndReadAccessChecks()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            texture.name = "Locked";
            Native.SetTextureAccess(texture, false, true);
            Raises<NivexException>(() => texture.GetPixel(0, 0), "Texture 'Locked' " + kNotReadable, "GetPixel");
            Raises<NivexException>(() => texture.SetPixels(new Color[16]), kNotReadable, "SetPixels");
            Raises<NivexException>(() => texture.Apply(), kNotReadable, "Apply");
            Raises<NivexException>(() => texture.Resize(8, 8), kNotReadable, "Resize(w, h)");
            Check.Equal(TextureFormat.ARGB32, texture.format, "format reads");
            // These log what the texture refuses but raise nothing.
            CaptureLog(() => texture.Resize(8, 8, TextureFormat.ARGB32, false));
            CaptureLog(() => texture.LoadImage(new byte[0]));

            Texture2D applied = new Texture2D(4, 4);
            applied.Apply(true, true);
            Raises<NivexException>(() => applied.GetPixel(0, 0), kNotReadable, "GetPixel after Apply(true, true)");

            Texture2D secret = new Texture2D(4, 4);
            secret.name = "Secret";
            Native.SetTextureAccess(secret, true, false);
            secret.SetPixel(1, 1, Color.red);
            Raises<SecurityException>(() => secret.GetPixel(0, 0), "No read access to the texture data: Secret", "GetPixel");
            Raises<SecurityException>(() => secret.GetPixels(), "No read access", "GetPixels");
            Raises<SecurityException>(() => secret.GetPixelBilinear(0.5f, 0.5f), "No read access", "GetPixelBilinear");
            Raises<SecurityException>(() => secret.EncodeToPNG(), "No read access", "EncodeToPNG");

            Native.SetScreenReadAllowed(false);
            try
            {
                Raises<SecurityException>(() => secret.ReadPixels(new Rect(0, 0, 4, 4), 0, 0),
                                          "Reading from the screen is not allowed", "ReadPixels");
            }
            finally { Native.SetScreenReadAllowed(true); }
            foreach (Object o in new Object[] { texture, applied, secret })
                Object.DestroyImmediate(o);
        }

        [Test]
        public static void PixelsRoundTripThroughPng()
        {
            Texture2D texture = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            Color[] colors = { Color.red, Color.green, Color.blue, Color.white };
            texture.SetPixels(colors);
            texture.Apply();
            byte[] png = texture.EncodeToPNG();
            Check.True(png != null && png.Length > 8, "PNG bytes");
            Texture2D loaded = new Texture2D(1, 1);
            Check.True(loaded.LoadImage(png), "PNG loads");
            Check.Equal(2, loaded.width, "loaded width");
            Color[] back = loaded.GetPixels();
            for (int i = 0; i < 4; ++i)
                SameColor(colors[i], back[i], "texel " + i);
            Object.DestroyImmediate(texture);
            Object.DestroyImmediate(loaded);
        }

        [Test]
        public static void LoadImageAnswersWhetherTheBytesWereAnImage()
        {
            Texture2D source = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            source.Apply();
            byte[] png = source.EncodeToPNG();
            Texture2D texture = new Texture2D(1, 1);
            bool loaded = false;
            List<string> log = CaptureLog(() => loaded = texture.LoadImage(png));
            Check.True(loaded, "a PNG loads");
            Check.Equal(0, log.Count, "a PNG loads without a line");
            Check.Equal(2, texture.width, "the PNG's width");

            byte[][] noImages = { System.Text.Encoding.ASCII.GetBytes("{\"no\": \"image\"}"), new byte[0], null };
            string[] reasons = { "the 15 bytes are neither a PNG nor a JPEG file (they start with 0x7b 0x22 0x6e 0x6f)",
                                 "there are no bytes", "there are no bytes" };
            for (int i = 0; i < noImages.Length; ++i)
            {
                byte[] bytes = noImages[i];
                log = CaptureLog(() => loaded = texture.LoadImage(bytes));
                Check.True(!loaded, "case " + i + " answers false");
                Check.Equal(1, log.Count, "case " + i + ": one line");
                Check.Equal("Texture2D.LoadImage could not decode the image: " + reasons[i] +
                            "; the texture holds the 8 x 8 error image.", log[0], "case " + i);
                Check.Equal(8, texture.width, "case " + i + ": the error image");
            }
            Object.DestroyImmediate(source);
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void AnisotropicFilteringUnchangedIssuesNoGLCall()
        {
            Texture2D texture = new Texture2D(4, 4);
            texture.Apply();
            AnisotropicFiltering mode = Texture.anisotropicFiltering;
            int before = Native.RecordedGLCallCount("glTexParameteri") + Native.RecordedGLCallCount("glTexParameterf");
            Texture.anisotropicFiltering = mode;
            int after = Native.RecordedGLCallCount("glTexParameteri") + Native.RecordedGLCallCount("glTexParameterf");
            Check.Equal(before, after, "no sampler call for the unchanged mode");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public static void CubemapFacesAndLevels()
        {
            Cubemap cube = new Cubemap(64, TextureFormat.ARGB32, true);
            Check.Equal(1, cube.GetPixels(CubemapFace.PositiveX, 40).Length, "level 40 clamps to a 1 x 1 face");
            List<string> log = CaptureLog(() => cube.GetPixels(CubemapFace.PositiveX, -1));
            Check.True(log.Contains("Invalid mip level"), "level -1 is refused");
            Color[] blue = new Color[64 * 64];
            for (int i = 0; i < blue.Length; ++i)
                blue[i] = Color.blue;
            cube.SetPixels(blue, CubemapFace.PositiveY);
            cube.Apply();
            SameColor(Color.blue, cube.GetPixel(CubemapFace.PositiveY, 5, 7), "face 2 reads its texels");
            SameColor(new Color(0, 0, 0, 0), cube.GetPixel(CubemapFace.NegativeX, 5, 7), "face 1 unchanged");
            SameColor(new Color(0, 0, 0, 0), cube.GetPixel(CubemapFace.NegativeY, 5, 7), "face 3 unchanged");
            Object.DestroyImmediate(cube);
        }

        [Test]
        public static void RenderTextureSettingsAndLifetime()
        {
            RenderTexture rt = new RenderTexture(256, 256, 16);
            Check.True(rt.format != RenderTextureFormat.Default, "format 7 becomes the device default");
            Check.Equal(256, rt.width, "width");
            foreach (int[] c in new int[][] { new[] { 24, 24 }, new[] { 8, 16 }, new[] { 0, 0 }, new[] { -5, 0 } })
            {
                rt.depth = c[0];
                Check.Equal(c[1], rt.depth, "depth " + c[0]);
            }
            Check.True(!rt.IsCreated(), "not created before Create");
            Check.True(rt.Create(), "Create");
            Check.True(rt.IsCreated(), "created");
            RenderTexture other = new RenderTexture(32, 32, 0);
            other.Create();
            RenderTexture.enabled = false;
            try
            {
                Check.True(!rt.IsCreated() && !other.IsCreated(), "disabling releases every render texture");
            }
            finally { RenderTexture.enabled = true; }
            Check.True(RenderTexture.enabled, "enabled again");
            Object.DestroyImmediate(rt);
            Object.DestroyImmediate(other);
        }

        [Test]
        public static void ActiveRenderTextureClearsAndReadsBack()
        {
            RenderTexture rt = new RenderTexture(16, 16, 0);
            RenderTexture previous = RenderTexture.active;
            RenderTexture.active = rt;
            try
            {
                Check.True(RenderTexture.active == rt, "active reads back");
                GL.Clear(false, true, Color.red);
                Texture2D texture = new Texture2D(16, 16, TextureFormat.ARGB32, false);
                texture.ReadPixels(new Rect(0, 0, 16, 16), 0, 0);
                SameColor(Color.red, texture.GetPixel(8, 8), "the cleared texel");
                Object.DestroyImmediate(texture);
            }
            finally { RenderTexture.active = previous; }
            RenderTexture.active = null;
            Check.True(RenderTexture.active == null, "the screen is active");
            RenderTexture temporary = RenderTexture.GetTemporary(32, 32);
            Check.True(temporary != null && temporary.width == 32, "temporary texture");
            RenderTexture.ReleaseTemporary(temporary);
            RenderTexture.ReleaseTemporary(null);
            Object.DestroyImmediate(rt);
        }

        const string kCopyShaderText = "Shader \"Test/Copy\" { Properties { _MainTex (\"t\", 2D) = \"white\" { } } " +
                                       "SubShader { Pass { ZTest Always Cull Off ZWrite Off SetTexture [_MainTex] { combine texture } } } }";

        // Every blit form draws an image texture as its source, also right
        // after a blit from a render texture left that one bound.
        [Test]
        public static void BlitsDrawAnImageTextureSource()
        {
            Texture2D image = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            image.filterMode = FilterMode.Point;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    image.SetPixel(x, y, y < 2 ? (x < 2 ? Color.red : Color.blue) : (x < 2 ? Color.white : Color.black));
            image.Apply();
            RenderTexture green = new RenderTexture(4, 4, 0), target = new RenderTexture(4, 4, 0);
            Material copy = new Material(kCopyShaderText);
            Texture2D back = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            Action[] forms = {
                () => Graphics.Blit(image, target),
                () => Graphics.Blit(image, target, copy),
                () => Graphics.Blit(image, target, copy, 0),
                () => Graphics.BlitMultiTap(image, target, copy, Vector2.zero),
            };
            RenderTexture previous = RenderTexture.active;
            try
            {
                for (int f = 0; f < forms.Length; ++f)
                {
                    RenderTexture.active = green;
                    GL.Clear(false, true, Color.green);
                    Graphics.Blit(green, target);
                    Graphics.Blit(green, target, copy);
                    forms[f]();
                    RenderTexture.active = target;
                    back.ReadPixels(new Rect(0, 0, 4, 4), 0, 0);
                    SameColor(Color.red, back.GetPixel(0, 0), "form " + f + ", bottom left");
                    SameColor(Color.blue, back.GetPixel(3, 0), "form " + f + ", bottom right");
                    SameColor(Color.white, back.GetPixel(0, 3), "form " + f + ", top left");
                    SameColor(Color.black, back.GetPixel(3, 3), "form " + f + ", top right");
                }
            }
            finally { RenderTexture.active = previous; }
            foreach (Object o in new Object[] { image, green, target, back, copy.shader, copy })
                Object.DestroyImmediate(o);
        }

        [Test]
        public static void PackTexturesThroughTheBinding()
        {
            Texture2D atlas = new Texture2D(4, 4);
            Texture2D a = new Texture2D(16, 16, TextureFormat.ARGB32, false);
            Texture2D locked = new Texture2D(16, 16, TextureFormat.ARGB32, false);
            Native.SetTextureAccess(locked, false, true);
            Rect[] rects = null;
            List<string> log = CaptureLog(() => rects = atlas.PackTextures(new Texture2D[] { a, locked, null }, 0));
            Check.True(log.Contains("Texture atlas needs textures to have Readable flag set!"), "the unreadable input is reported");
            Check.True(rects != null && rects.Length == 3, "one rectangle per entry");
            Check.True(rects[0].width == 1 && rects[1].width == 0 && rects[2].width == 0, "only the readable input packs");
            Check.Equal(16, atlas.width, "atlas width");
            Check.Throws<ArgumentException>(() => atlas.PackTextures(new Texture2D[] { a }, -1), "negative padding");
            Texture2D empty = new Texture2D(4, 4);
            Native.SetTextureAccess(empty, false, true);
            Check.True(atlas.PackTextures(new Texture2D[] { empty }, 0) != null, "nothing readable: every entry empty");
            foreach (Object o in new Object[] { atlas, a, locked, empty })
                Object.DestroyImmediate(o);
        }

        [Test]
        public static void CallsOnDestroyedTexturesAndMeshesRaiseNullReference()
        {
            Texture2D texture = new Texture2D(4, 4);
            Cubemap cube = new Cubemap(4, TextureFormat.ARGB32, false);
            RenderTexture rt = new RenderTexture(4, 4, 0);
            Mesh mesh = new Mesh();
            GameObject go = new GameObject("Filter");
            MeshFilter filter = (MeshFilter)go.AddComponent(typeof(MeshFilter));
            foreach (Object o in new Object[] { texture, cube, rt, mesh, filter })
                Object.DestroyImmediate(o);
            // The base setters always refuse; EncodeToPNG logs a texture it cannot reach.
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(Texture), texture, "set_width", "set_height");
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(Texture2D), texture, "EncodeToPNG");
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(Cubemap), cube);
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(RenderTexture), rt, "LegacySetColor");
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(Mesh), mesh);
            DrawingApiTests.EveryMemberRaisesOnDestroyed(typeof(MeshFilter), filter);
            Check.True(CaptureLog(() => texture.EncodeToPNG()).Contains("EncodeToPNG failed: texture is null"), "EncodeToPNG logs");
            Object.DestroyImmediate(go);
        }
    }
}
