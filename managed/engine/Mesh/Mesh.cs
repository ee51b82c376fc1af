using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Geometry scripts build and edit. Every channel read is a new array
    // copied from the mesh, every write a copy into it.
    [StructLayout(LayoutKind.Sequential)]
    public class Mesh : Object
    {
        public Mesh() { Internal_Create(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_Create(Mesh mono);

        public void Clear() { INTERNAL_CALL_Clear(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Clear(Mesh self);

        public extern Vector3[] vertices { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector3[] normals { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector4[] tangents { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector2[] uv { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Vector2[] uv2 { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector2[] uv2Alias { get { return uv2; } set { uv2 = value; } }
        public extern Color[] colors { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int[] triangles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern BoneWeight[] boneWeights { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Matrix4x4[] bindposes { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Bounds bounds
        {
            get { Bounds value; INTERNAL_get_bounds(out value); return value; }
            set { INTERNAL_set_bounds(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_bounds(ref Bounds value);

        public void RecalculateBounds() { INTERNAL_CALL_RecalculateBounds(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_RecalculateBounds(Mesh self);
        public void RecalculateNormals() { INTERNAL_CALL_RecalculateNormals(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_RecalculateNormals(Mesh self);
        public void Optimize() { INTERNAL_CALL_Optimize(this); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Optimize(Mesh self);

        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetTriangles(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTriangles(int[] triangles, int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTrianglesDontRebuildCollisionTriangles(int[] triangles, bool strip, int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int[] GetTriangleStrip(int submesh);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetTriangleStrip(int[] triangles, int submesh);

        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int subMeshCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public void CombineMeshes(CombineInstance[] combine) { CombineMeshes(combine, true, true); }
        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes) { CombineMeshes(combine, mergeSubMeshes, true); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices);
    }
}
