using System.Runtime.CompilerServices;

namespace NivexEngineInternal
{
    // Helpers for reproducing reported problems; only development builds of
    // the engine carry them.
    public sealed class Reproduction
    {
        public Reproduction() {}

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot();
    }
}
