using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Four bone influences of one vertex, copied to and from the mesh
    // unchanged (32 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        private float m_Weight0;
        private float m_Weight1;
        private float m_Weight2;
        private float m_Weight3;
        private int m_BoneIndex0;
        private int m_BoneIndex1;
        private int m_BoneIndex2;
        private int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }
        Vector4 Weights { get { return new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3); } }

        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight b = (BoneWeight)other;
            return m_BoneIndex0 == b.m_BoneIndex0 && m_BoneIndex1 == b.m_BoneIndex1 && m_BoneIndex2 == b.m_BoneIndex2 &&
                   m_BoneIndex3 == b.m_BoneIndex3 && Weights.Equals(b.Weights);
        }

        public override int GetHashCode()
        {
            return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
                   (FloatBits.Hash(m_Weight0) << 5) ^ (FloatBits.Hash(m_Weight1) << 4) ^
                   (FloatBits.Hash(m_Weight2) >> 4) ^ (FloatBits.Hash(m_Weight3) >> 3);
        }

        public static bool operator ==(BoneWeight a, BoneWeight b)
        {
            return a.m_BoneIndex0 == b.m_BoneIndex0 && a.m_BoneIndex1 == b.m_BoneIndex1 &&
                   a.m_BoneIndex2 == b.m_BoneIndex2 && a.m_BoneIndex3 == b.m_BoneIndex3 && a.Weights == b.Weights;
        }

        public static bool operator !=(BoneWeight a, BoneWeight b) { return !(a == b); }
    }
}
