using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A sound asset: from a level or data file, or streamed from a download.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AudioClip : Object
    {
        // Seconds; 0 without a sound and for a clip streamed from a download.
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Sample frames; 0 in the same cases as length.
        public extern int samples { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int channels { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern int frequency { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // False while a download clip's download is incomplete.
        public extern bool isReadyToPlay { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
