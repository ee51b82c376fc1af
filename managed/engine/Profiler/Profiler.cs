using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The profiler's script interface. The player has no profiler: it is never
    // supported or enabled, and switching it on is reported as an error.
    public sealed class Profiler
    {
        public Profiler() {}

        public static extern bool supported { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern string logFile
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginSample(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndSample();

        public static extern uint usedHeapSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
