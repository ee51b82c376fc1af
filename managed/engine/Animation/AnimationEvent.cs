using System;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One event of an animation clip, as handed to a clip-event handler that
    // takes it. The object points at the engine's event record only while the
    // handler runs; the engine cuts the link afterwards.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        internal IntPtr m_Ptr;
        // 1 when this object made its own record and frees it.
        internal int m_Source;
    }
}
