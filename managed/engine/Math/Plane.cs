using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Dot(normal, p) + distance = 0 on the plane; positive on the side the
    // normal points to.
    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        private Vector3 m_Normal;
        private float m_Distance;

        public Plane(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            // Deliberately from the normal as passed in, not the normalised
            // one: with a non-unit normal the point is not on the stored plane.
            m_Distance = -Vector3.Dot(inNormal, inPoint);
        }

        public Plane(Vector3 inNormal, float d)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = d;
        }

        public Plane(Vector3 a, Vector3 b, Vector3 c)
        {
            m_Normal = Vector3.Normalize(Vector3.Cross(b - a, c - a));
            m_Distance = -Vector3.Dot(m_Normal, a);
        }

        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }

        // As the constructor: the distance comes from the unnormalised normal.
        public void SetNormalAndPosition(Vector3 inNormal, Vector3 inPoint)
        {
            m_Normal = Vector3.Normalize(inNormal);
            m_Distance = -Vector3.Dot(inNormal, inPoint);
        }

        public void Set3Points(Vector3 a, Vector3 b, Vector3 c)
        {
            m_Normal = Vector3.Normalize(Vector3.Cross(b - a, c - a));
            m_Distance = -Vector3.Dot(m_Normal, a);
        }

        public float GetDistanceToPoint(Vector3 inPt)
        {
            return Vector3.Dot(m_Normal, inPt) + m_Distance;
        }

        public bool GetSide(Vector3 inPt)
        {
            return Vector3.Dot(m_Normal, inPt) + m_Distance > 0f;
        }

        // A point on the plane (or a NaN distance) is on neither side.
        public bool SameSide(Vector3 inPt0, Vector3 inPt1)
        {
            float d0 = GetDistanceToPoint(inPt0);
            float d1 = GetDistanceToPoint(inPt1);
            return (d0 > 0f && d1 > 0f) || (d0 < 0f && d1 < 0f);
        }

        // True only for a plane ahead of the ray; a parallel ray gives enter 0,
        // a plane behind gives a negative enter, both with false.
        public bool Raycast(Ray ray, out float enter)
        {
            float vdot = Vector3.Dot(ray.direction, m_Normal);
            float ndot = -Vector3.Dot(ray.origin, m_Normal) - m_Distance;
            if (Mathf.Approximately(vdot, 0f))
            {
                enter = 0f;
                return false;
            }
            enter = ndot / vdot;
            return enter > 0f;
        }
    }
}
