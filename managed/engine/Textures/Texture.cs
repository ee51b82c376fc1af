using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The base of every texture class: sampler settings and the image size.
    [StructLayout(LayoutKind.Sequential)]
    public class Texture : Object
    {
        public static extern int masterTextureLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern AnisotropicFiltering anisotropicFiltering { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Setters before getters, height before width: the accessor slots
        // render textures override.
        public virtual int height
        {
            set { throw new Exception("Texture width and height are read-only; create a new texture"); }
            get { return Internal_GetHeight(this); }
        }
        public virtual int width
        {
            set { throw new Exception("Texture width and height are read-only; create a new texture"); }
            get { return Internal_GetWidth(this); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetWidth(Texture mono);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetHeight(Texture mono);

        public extern FilterMode filterMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int anisoLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern TextureWrapMode wrapMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float mipMapBias { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 texelSize { get { Vector2 size; Internal_GetTexelSize(this, out size); return size; } }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_GetTexelSize(Texture tex, out Vector2 output);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetNativeTextureID();
    }
}
