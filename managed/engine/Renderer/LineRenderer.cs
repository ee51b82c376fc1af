using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A poly-line of script-given points drawn as a camera-facing ribbon.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class LineRenderer : Renderer
    {
        public LineRenderer() { }

        public void SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetWidth(LineRenderer self, float start, float end);
        // Colours are kept as bytes: each channel clamped to 0..1.
        public void SetColors(Color start, Color end) { INTERNAL_CALL_SetColors(this, ref start, ref end); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetColors(LineRenderer self, ref Color start, ref Color end);
        public void SetVertexCount(int count) { INTERNAL_CALL_SetVertexCount(this, count); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetVertexCount(LineRenderer self, int count);
        public void SetPosition(int index, Vector3 position) { INTERNAL_CALL_SetPosition(this, index, ref position); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_SetPosition(LineRenderer self, int index, ref Vector3 position);

        public extern bool useWorldSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // The path its game object travelled in the last `time` seconds.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TrailRenderer : Renderer
    {
        public TrailRenderer() { }

        public extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float endWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool autodestruct { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
