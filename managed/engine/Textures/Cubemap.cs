using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Six square faces of one size and format.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Cubemap : Texture
    {
        public Cubemap(int size, TextureFormat format, bool mipmap) { Internal_Create(this, size, format, mipmap); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_Create(Cubemap mono, int size, TextureFormat format, bool mipmap);

        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public void SetPixel(CubemapFace face, int x, int y, Color color) { INTERNAL_CALL_SetPixel(this, face, x, y, ref color); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetPixel(Cubemap self, CubemapFace face, int x, int y, ref Color color);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color GetPixel(CubemapFace face, int x, int y);

        public Color[] GetPixels(CubemapFace face) { return GetPixels(face, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Color[] GetPixels(CubemapFace face, int miplevel);
        public void SetPixels(Color[] colors, CubemapFace face) { SetPixels(colors, face, 0); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetPixels(Color[] colors, CubemapFace face, int miplevel);

        public void Apply() { Apply(true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Apply(bool updateMipmaps);
    }
}
