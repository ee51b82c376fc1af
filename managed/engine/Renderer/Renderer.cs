using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // What makes an object appear in the scene: its materials, lightmap and
    // shadow settings and its place in static batches.
    [StructLayout(LayoutKind.Sequential)]
    public class Renderer : Component
    {
        public Renderer() { }

        public extern Transform staticBatchRootTransform { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int staticBatchIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetSubsetIndex(int index, int subSetIndexForMaterial);
        public extern bool isPartOfStaticBatch { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Matrix4x4 worldToLocalMatrix { get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        public Matrix4x4 localToWorldMatrix { get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; } }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);

        public extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool castShadows { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool receiveShadows { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material sharedMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material[] sharedMaterials { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Material[] materials { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public extern Bounds bounds { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int lightmapIndex { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector4 lightmapTilingOffset
        {
            get { Vector4 value; INTERNAL_get_lightmapTilingOffset(out value); return value; }
            set { INTERNAL_set_lightmapTilingOffset(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_get_lightmapTilingOffset(out Vector4 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void INTERNAL_set_lightmapTilingOffset(ref Vector4 value);
        public extern bool isVisible { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Draws one material slot now with the pass the last Material.SetPass set.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Render(int material);
    }

    // The renderer of a mesh filter's mesh; scripts add it by type.
    [StructLayout(LayoutKind.Sequential)]
    public class MeshRenderer : Renderer
    {
        public MeshRenderer() { }
    }
}
