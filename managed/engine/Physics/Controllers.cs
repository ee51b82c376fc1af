using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Pushes its body with constant forces every fixed step.
    [StructLayout(LayoutKind.Sequential)]
    public class ConstantForce : Behaviour
    {
        public ConstantForce() { }

        public Vector3 force
        {
            get { Vector3 value; INTERNAL_get_force(out value); return value; }
            set { INTERNAL_set_force(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_force(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_force(ref Vector3 value);
        public Vector3 relativeForce
        {
            get { Vector3 value; INTERNAL_get_relativeForce(out value); return value; }
            set { INTERNAL_set_relativeForce(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_relativeForce(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_relativeForce(ref Vector3 value);
        public Vector3 torque
        {
            get { Vector3 value; INTERNAL_get_torque(out value); return value; }
            set { INTERNAL_set_torque(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_torque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_torque(ref Vector3 value);
        public Vector3 relativeTorque
        {
            get { Vector3 value; INTERNAL_get_relativeTorque(out value); return value; }
            set { INTERNAL_set_relativeTorque(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_relativeTorque(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_relativeTorque(ref Vector3 value);
    }

    [StructLayout(LayoutKind.Sequential)]
    public class MeshCollider : Collider
    {
        public MeshCollider() { }

        public extern Mesh sharedMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Mesh meshAlias { get { return sharedMesh; } set { sharedMesh = value; } }
        public extern bool convex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool smoothSphereCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public enum CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 }

    // A capsule moved by scripts with collide-and-slide moves.
    [StructLayout(LayoutKind.Sequential)]
    public class CharacterController : Collider
    {
        public CharacterController() { }

        public bool SimpleMove(Vector3 speed) { return INTERNAL_CALL_SimpleMove(this, ref speed); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_SimpleMove(CharacterController self, ref Vector3 speed);
        public CollisionFlags Move(Vector3 motion) { return INTERNAL_CALL_Move(this, ref motion); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern CollisionFlags INTERNAL_CALL_Move(CharacterController self, ref Vector3 motion);
        public extern bool isGrounded { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public Vector3 velocity
        {
            get { Vector3 value; INTERNAL_get_velocity(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_velocity(out Vector3 value);
        public extern CollisionFlags collisionFlags { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_center(ref Vector3 value);
        public extern float slopeLimit { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float stepOffset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool detectCollisions { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
