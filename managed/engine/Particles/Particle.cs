using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One particle as scripts read and write it (60 bytes, copied field by
    // field to and from the emitter): angles in degrees, colour as floats.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        private Vector3 m_Position;
        private Vector3 m_Velocity;
        private float m_Size;
        private float m_Rotation;
        private float m_AngularVelocity;
        private float m_Energy;
        private float m_StartEnergy;
        private Color m_Color;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
        // Remaining lifetime in seconds.
        public float energy { get { return m_Energy; } set { m_Energy = value; } }
        // Lifetime at emission.
        public float startEnergy { get { return m_StartEnergy; } set { m_StartEnergy = value; } }
        public float size { get { return m_Size; } set { m_Size = value; } }
        // Degrees.
        public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
        // Degrees per second.
        public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
    }
}
