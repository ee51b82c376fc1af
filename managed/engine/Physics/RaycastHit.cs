using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One hit of a cast. The engine writes the fields through the runtime's
    // own offsets (x86-64: 48 bytes, the collider at 40).
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal int m_FaceID;
        internal float m_Distance;
        internal Vector2 m_UV;
        internal Collider m_Collider;

        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        // The first coordinate is what the other two leave of 1.
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.y, value.z); }
        }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return m_FaceID; } }
        public Collider collider { get { return m_Collider; } }
        public Rigidbody rigidbody { get { return collider != null ? collider.attachedRigidbody : null; } }
        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                return collider != null ? collider.transform : null;
            }
        }

        public Vector2 textureCoord { get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 0); } }
        public Vector2 textureCoord2 { get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 1); } }
        public Vector2 textureCoord2Alias { get { return textureCoord2; } }
        // The secondary coordinate through the renderer's lightmap scale and
        // offset. The collider is not compared with null first: a record
        // without one raises the null-reference exception.
        public Vector2 lightmapCoord
        {
            get
            {
                Collider hitCollider = collider;
                Vector2 t = CalculateRaycastTexCoord(hitCollider, m_UV, m_Point, m_FaceID, 1);
                Renderer r = hitCollider.renderer;
                if (r != null)
                {
                    Vector4 s = r.lightmapTilingOffset;
                    t.x = t.x * s.x + s.z;
                    t.y = t.y * s.y + s.w;
                }
                return t;
            }
        }

        private static Vector2 CalculateRaycastTexCoord(Collider collider, Vector2 uv, Vector3 point, int face, int textureIndex)
        {
            Vector2 value;
            INTERNAL_CALL_CalculateRaycastTexCoord(collider, ref uv, ref point, face, textureIndex, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_CalculateRaycastTexCoord(Collider collider, ref Vector2 uv, ref Vector3 point, int face, int textureIndex, out Vector2 value);
    }
}
