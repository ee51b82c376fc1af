namespace NivexEngine
{
    // One mesh of a batch, in batch space.
    internal struct BatchMeshEntry
    {
        public Mesh mesh;
        public Renderer renderer;
        public Matrix4x4 transform;
        public Vector4 lightmapTilingOffset;
    }

    // One material slot of one object: which source sub-mesh it draws and
    // where that mesh's vertices start in the combined mesh.
    internal struct BatchSubsetEntry
    {
        public Mesh mesh;
        public int vertexOffset;
        public GameObject gameObject;
        public int subMeshIndex;
        public bool mirrored;
    }
}
