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

    // The combine record of a 32-bit runtime: mesh at 0, index at 4, matrix at 8.
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        private int m_Mesh;
        private int m_SubMeshIndex;
        private float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
    }

    // A particle with its colour packed into four bytes, as the emitter keeps
    // it: every field where the script record has it, but 48 bytes.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        private float m_Position, m_PositionY, m_PositionZ, m_Velocity, m_VelocityY, m_VelocityZ;
        private float m_Size, m_Rotation, m_AngularVelocity, m_Energy, m_StartEnergy;
        private int m_Color;
    }
}
