using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One source of Mesh.CombineMeshes. The native side reads the fields by
    // position (mesh at 0, sub-mesh index at 8, matrix at 12 on 64-bit).
    [StructLayout(LayoutKind.Sequential)]
    public struct CombineInstance
    {
        private Mesh m_Mesh;
        private int m_SubMeshIndex;
        private Matrix4x4 m_Transform;

        public Mesh mesh { get { return m_Mesh; } set { m_Mesh = value; } }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
    }
}
