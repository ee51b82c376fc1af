using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The shape of a game object in the physics scene.
    [StructLayout(LayoutKind.Sequential)]
    public class Collider : Component
    {
        public Collider() { }

        public extern Rigidbody attachedRigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isTrigger { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterial material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterial sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_bounds(out Bounds value);
        public Vector3 ClosestPointOnBounds(Vector3 position) { Vector3 result; INTERNAL_CALL_ClosestPointOnBounds(this, ref position, out result); return result; }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_ClosestPointOnBounds(Collider self, ref Vector3 position, out Vector3 result);
        private static bool Internal_Raycast(Collider col, Ray ray, out RaycastHit hitInfo, float distance) { return INTERNAL_CALL_Internal_Raycast(col, ref ray, out hitInfo, distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_Internal_Raycast(Collider col, ref Ray ray, out RaycastHit hitInfo, float distance);
        // Casts the ray against this collider alone.
        public bool Raycast(Ray ray, out RaycastHit hitInfo, float distance) { return Internal_Raycast(this, ray, out hitInfo, distance); }
    }

    // A box around its centre, size measured edge to edge.
    [StructLayout(LayoutKind.Sequential)]
    public class BoxCollider : Collider
    {
        public BoxCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_center(ref Vector3 value);
        public Vector3 size
        {
            get { Vector3 value; INTERNAL_get_size(out value); return value; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_size(ref Vector3 value);
        public Vector3 extents { get { return size * 0.5f; } set { size = value * 2.0f; } }
    }

    // A sphere around its centre.
    [StructLayout(LayoutKind.Sequential)]
    public class SphereCollider : Collider
    {
        public SphereCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_center(ref Vector3 value);
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A capsule along axis `direction` (0 x, 1 y, 2 z).
    [StructLayout(LayoutKind.Sequential)]
    public class CapsuleCollider : Collider
    {
        public CapsuleCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_center(ref Vector3 value);
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int direction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A ray from its centre downwards.
    [StructLayout(LayoutKind.Sequential)]
    public class RaycastCollider : Collider
    {
        public RaycastCollider() { }

        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_center(ref Vector3 value);
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    public enum PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 }

    // Friction and bounce of the colliders that use it.
    [StructLayout(LayoutKind.Sequential)]
    public class PhysicMaterial : Object
    {
        public PhysicMaterial() { Internal_CreateDynamicsMaterial(this, null); }
        public PhysicMaterial(string name) { Internal_CreateDynamicsMaterial(this, name); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_CreateDynamicsMaterial(PhysicMaterial mat, string name);

        public extern float dynamicFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float staticFriction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float bounciness { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public float bouncinessAlias { get { return bounciness; } set { bounciness = value; } }
        public Vector3 frictionDirection2
        {
            get { Vector3 value; INTERNAL_get_frictionDirection2(out value); return value; }
            set { INTERNAL_set_frictionDirection2(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_frictionDirection2(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_frictionDirection2(ref Vector3 value);
        public Vector3 frictionDirection2Alias { get { return frictionDirection2; } set { frictionDirection2 = value; } }
        public extern float dynamicFriction2 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float staticFriction2 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterialCombine frictionCombine { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern PhysicMaterialCombine bounceCombine { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
