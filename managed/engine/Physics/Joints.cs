using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A hinge motor: freeSpin crosses as one byte at 8.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointMotor
    {
        float m_TargetVelocity;
        float m_Force;
        bool m_FreeSpin;

        public float targetVelocity { get { return m_TargetVelocity; } set { m_TargetVelocity = value; } }
        public float force { get { return m_Force; } set { m_Force = value; } }
        public bool freeSpin { get { return m_FreeSpin; } set { m_FreeSpin = value; } }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }

    // Hinge limits; the two hardness words are kept as they come.
    [StructLayout(LayoutKind.Sequential)]
    public struct JointLimits
    {
        float m_Min;
        float m_MinBounce;
        float m_MinHardness;
        float m_Max;
        float m_MaxBounce;
        float m_MaxHardness;

        public float min { get { return m_Min; } set { m_Min = value; } }
        public float minBounce { get { return m_MinBounce; } set { m_MinBounce = value; } }
        public float max { get { return m_Max; } set { m_Max = value; } }
        public float maxBounce { get { return m_MaxBounce; } set { m_MaxBounce = value; } }
    }

    // Ties the body of its game object to another body (or to the world).
    [StructLayout(LayoutKind.Sequential)]
    public class Joint : Component
    {
        public Joint() { }

        public extern Rigidbody connectedBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 axis
        {
            get { Vector3 value; INTERNAL_get_axis(out value); return value; }
            set { INTERNAL_set_axis(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_axis(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_axis(ref Vector3 value);
        public Vector3 anchor
        {
            get { Vector3 value; INTERNAL_get_anchor(out value); return value; }
            set { INTERNAL_set_anchor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_anchor(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_anchor(ref Vector3 value);
        public extern float breakForce { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float breakTorque { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class HingeJoint : Joint
    {
        public HingeJoint() { }

        public JointMotor motor
        {
            get { JointMotor value; INTERNAL_get_motor(out value); return value; }
            set { INTERNAL_set_motor(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_motor(out JointMotor value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_motor(ref JointMotor value);
        public JointLimits limits
        {
            get { JointLimits value; INTERNAL_get_limits(out value); return value; }
            set { INTERNAL_set_limits(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_limits(out JointLimits value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_limits(ref JointLimits value);
        public JointSpring spring
        {
            get { JointSpring value; INTERNAL_get_spring(out value); return value; }
            set { INTERNAL_set_spring(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_spring(out JointSpring value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_spring(ref JointSpring value);
        public extern bool useMotor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useLimits { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool useSpring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocity { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float angle { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public class SpringJoint : Joint
    {
        public SpringJoint() { }

        public extern float spring { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float damper { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float minDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxDistance { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
