using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The hashes of the math value types are built from the raw bit patterns
    // of their floats (so -0 and +0 hash differently, and every NaN by its
    // payload). The overlay reads the pattern without unsafe code or boxing.
    [StructLayout(LayoutKind.Explicit)]
    internal struct FloatBits
    {
        [FieldOffset(0)] private float m_Float;
        [FieldOffset(0)] private int m_Int;

        public static int Hash(float value)
        {
            FloatBits bits = new FloatBits();
            bits.m_Float = value;
            return bits.m_Int;
        }
    }
}
