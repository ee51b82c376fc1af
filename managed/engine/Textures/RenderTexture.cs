using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A texture cameras draw into. Nothing exists on the device until Create
    // or the first use.
    [StructLayout(LayoutKind.Sequential)]
    public class RenderTexture : Texture
    {
        public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
        {
            Internal_CreateRenderTexture(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            this.format = format;
        }
        public RenderTexture(int width, int height, int depth) : this(width, height, depth, RenderTextureFormat.Default) { }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_CreateRenderTexture(RenderTexture rt);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern RenderTexture GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format);
        public static RenderTexture GetTemporary(int width, int height, int depthBuffer) { return GetTemporary(width, height, depthBuffer, RenderTextureFormat.Default); }
        public static RenderTexture GetTemporary(int width, int height) { return GetTemporary(width, height, 0, RenderTextureFormat.Default); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ReleaseTemporary(RenderTexture temp);

        public override int height { set { Internal_SetHeight(this, value); } get { return Internal_GetHeight(this); } }
        public override int width { set { Internal_SetWidth(this, value); } get { return Internal_GetWidth(this); } }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetWidth(RenderTexture mono);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_SetWidth(RenderTexture mono, int width);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetHeight(RenderTexture mono);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_SetHeight(RenderTexture mono, int height);

        public extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isPowerOfTwo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern RenderTextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useMipMap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isCubemap { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public bool Create() { return INTERNAL_CALL_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_Create(RenderTexture self);
        public void Release() { INTERNAL_CALL_Release(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Release(RenderTexture self);
        public bool IsCreated() { return INTERNAL_CALL_IsCreated(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_IsCreated(RenderTexture self);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetGlobalShaderProperty(string propertyName);

        public static extern RenderTexture active { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 GetTexelOffset() { Vector2 offset; Internal_GetTexelOffset(this, out offset); return offset; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_GetTexelOffset(RenderTexture tex, out Vector2 output);

        // Kept for old scripts; does nothing.
        public void LegacySetColor(Color color) { }
    }
}
