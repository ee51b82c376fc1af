using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Frustum planes of a projection and box tests against them.
    public sealed class GeometryUtility
    {
        public GeometryUtility() { }

        // The camera's view volume: its projection times its world-to-camera matrix.
        public static Plane[] ExtractPlanes(Camera camera)
        {
            return ExtractPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
        }

        public static Plane[] ExtractPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }

        private static void Internal_ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix)
        {
            INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_ExtractPlanes(Plane[] planes, ref Matrix4x4 worldToProjectionMatrix);

        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds) { return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_TestPlanesAABB(Plane[] planes, ref Bounds bounds);
    }
}
