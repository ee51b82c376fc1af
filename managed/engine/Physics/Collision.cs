using System.Collections;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One contact of a collision; the engine fills the fields by position.
    [StructLayout(LayoutKind.Sequential)]
    public struct ContactPoint
    {
        internal Vector3 m_Point;
        internal Vector3 m_Normal;
        internal Collider m_ThisCollider;
        internal Collider m_OtherCollider;

        public Vector3 point { get { return m_Point; } }
        public Vector3 normal { get { return m_Normal; } }
        public Collider thisCollider { get { return m_ThisCollider; } }
        public Collider otherCollider { get { return m_OtherCollider; } }
    }

    // The argument of the collision messages: the other side of the contact.
    [StructLayout(LayoutKind.Sequential)]
    public class Collision : IEnumerable
    {
        internal Vector3 m_RelativeVelocity;
        internal Rigidbody m_Rigidbody;
        internal Collider m_Collider;
        internal ContactPoint[] m_Contacts;

        /// <summary>
        /// the other party's velocity minus this one's (a party without a moving rigid body counts
        /// as at rest), as the two bodies move when the physics step reports the contact: after the
        /// step has resolved it. A ball that lands on a floor reads what is left of its speed (its
        /// bounce, or little), not the speed it hit at, so a threshold for a hard hit belongs on
        /// that speed instead: keep the body's <c>Rigidbody.velocity</c> in each <c>FixedUpdate</c>;
        /// in <c>OnCollisionEnter</c> the value kept in the last <c>FixedUpdate</c> is the
        /// velocity it came in at.
        /// </summary>
        public Vector3 relativeVelocity { get { return m_RelativeVelocity; } }
        /// <summary>the same as <c>relativeVelocity</c></summary>
        public Vector3 relativeVelocityAlias { get { return m_RelativeVelocity; } }
        // Kept for scripts written against an older record; it carries nothing.
        public Vector3 legacyVector { get { return Vector3.zero; } }
        public Rigidbody rigidbody { get { return m_Rigidbody; } }
        public Collider collider { get { return m_Collider; } }
        // The other party: its rigid body when it has one, else its collider.
        // A destroyed party counts as none.
        public Component other { get { return m_Rigidbody != null ? (Component)m_Rigidbody : m_Collider; } }
        public Transform transform { get { return m_Rigidbody != null ? m_Rigidbody.transform : m_Collider.transform; } }
        public GameObject gameObject { get { return m_Rigidbody != null ? m_Rigidbody.gameObject : m_Collider.gameObject; } }
        public ContactPoint[] contacts { get { return m_Contacts; } }

        public virtual IEnumerator GetEnumerator() { return contacts.GetEnumerator(); }
    }
}
