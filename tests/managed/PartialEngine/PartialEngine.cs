using System;
using System.Runtime.InteropServices;

// An engine assembly with nothing but the object wrapper and one drawing
// record laid out as a 32-bit runtime would pass it (its references 4 bytes).
namespace NivexEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedNativePtr;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct DrawTextureArguments
    {
        public float x, y, width, height;
        public int texture;
        public float sourceX, sourceY, sourceWidth, sourceHeight;
        public int leftBorder, rightBorder, topBorder, bottomBorder;
        public int color;
        public int mat;
    }
}
