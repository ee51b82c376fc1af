namespace NivexEngine
{
    // Builds the combined mesh of one batch: every channel concatenated in
    // batch space, one sub-mesh per subset with its indices moved to the
    // mesh's block of vertices.
    internal class BatchMeshCombiner
    {
        public BatchMeshCombiner() { }

        static readonly Vector4 kNoScaleOffset = new Vector4(1, 1, 0, 0);

        public static Mesh CombineVertices(BatchMeshEntry[] meshes, string name)
        {
            int total = 0;
            bool hasNormals = false, hasTangents = false, hasUV = false, hasUV2 = false, hasColors = false;
            foreach (BatchMeshEntry entry in meshes)
            {
                Mesh mesh = entry.mesh;
                total += mesh.vertexCount;
                hasNormals |= mesh.normals.Length != 0;
                hasTangents |= mesh.tangents.Length != 0;
                hasUV |= mesh.uv.Length != 0;
                hasUV2 |= mesh.uv2.Length != 0 || !entry.lightmapTilingOffset.Equals(kNoScaleOffset);
                hasColors |= mesh.colors.Length != 0;
            }
            Vector3[] vertices = new Vector3[total];
            Vector3[] normals = new Vector3[hasNormals ? total : 0];
            Vector4[] tangents = new Vector4[hasTangents ? total : 0];
            Vector2[] uv = new Vector2[hasUV ? total : 0];
            Vector2[] uv2 = new Vector2[hasUV2 ? total : 0];
            Color[] colors = new Color[hasColors ? total : 0];

            int offset = 0;
            foreach (BatchMeshEntry entry in meshes)
                CopyVertices(entry.mesh.vertexCount, entry.mesh.vertices, vertices, ref offset, entry.transform);
            if (hasNormals)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyNormals(entry.mesh.vertexCount, entry.mesh.normals, normals, ref offset, entry.transform.inverse.transpose);
            }
            if (hasTangents)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyTangents(entry.mesh.vertexCount, entry.mesh.tangents, tangents, ref offset, entry.transform.inverse.transpose);
            }
            if (hasUV)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyUV(entry.mesh.vertexCount, entry.mesh.uv, uv, ref offset);
            }
            if (hasUV2)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                {
                    Vector2[] source = entry.mesh.uv2;
                    if (source.Length == 0)
                        source = entry.mesh.uv;
                    if (source.Length == 0)
                    {
                        Debug.LogError("Mesh without texture coordinates in a lightmapped batch: its lightmap coordinates stay zero");
                        offset += entry.mesh.vertexCount;
                    }
                    else if (!entry.lightmapTilingOffset.Equals(kNoScaleOffset))
                        CopyUVScaleOffset(entry.mesh.vertexCount, source, uv2, entry.lightmapTilingOffset, ref offset);
                    else
                        CopyUV(entry.mesh.vertexCount, source, uv2, ref offset);
                }
            }
            if (hasColors)
            {
                offset = 0;
                foreach (BatchMeshEntry entry in meshes)
                    CopyColors(entry.mesh.vertexCount, entry.mesh.colors, colors, ref offset);
            }

            Mesh combined = new Mesh();
            combined.name = name;
            combined.vertices = vertices;
            combined.normals = normals;
            combined.colors = colors;
            combined.uv = uv;
            combined.uv2 = uv2;
            combined.tangents = tangents;
            return combined;
        }

        public static void CombineIndices(BatchSubsetEntry[] subsets, bool useStrips, ref Mesh combinedMesh)
        {
            if (useStrips)
            {
                foreach (BatchSubsetEntry subset in subsets)
                    if (subset.mesh.GetTriangleStrip(subset.subMeshIndex).Length == 0)
                    {
                        useStrips = false;
                        break;
                    }
            }
            combinedMesh.subMeshCount = subsets.Length;
            for (int k = 0; k < subsets.Length; ++k)
            {
                BatchSubsetEntry subset = subsets[k];
                int off = subset.vertexOffset;
                int[] src = useStrips ? subset.mesh.GetTriangleStrip(subset.subMeshIndex) : subset.mesh.GetTriangles(subset.subMeshIndex);
                int n = src.Length;
                int[] indices;
                if (!subset.mirrored)
                {
                    indices = new int[n];
                    for (int i = 0; i < n; ++i)
                        indices[i] = src[i] + off;
                }
                else if (useStrips)
                {
                    // Repeating the first index turns the winding of every strip triangle.
                    indices = new int[n + 1];
                    indices[0] = src[0] + off;
                    for (int i = 0; i < n; ++i)
                        indices[i + 1] = src[i] + off;
                }
                else
                {
                    indices = new int[n];
                    for (int i = 0; i < n; ++i)
                        indices[i] = src[n - 1 - i] + off;
                }
                combinedMesh.SetTrianglesDontRebuildCollisionTriangles(indices, useStrips, k);
            }
        }

        public static void CopyVertices(int vertexCount, Vector3[] src, Vector3[] dst, ref int offset, Matrix4x4 transform)
        {
            for (int i = 0; i < src.Length; ++i)
                dst[offset + i] = transform.MultiplyPoint(src[i]);
            offset += vertexCount;
        }

        public static void CopyNormals(int vertexCount, Vector3[] src, Vector3[] dst, ref int offset, Matrix4x4 transform)
        {
            for (int i = 0; i < src.Length; ++i)
                dst[offset + i] = transform.MultiplyVector(src[i]).normalized;
            for (int i = src.Length; i < vertexCount; ++i)
                dst[offset + i] = new Vector3(0, 1, 0);
            offset += vertexCount;
        }

        public static void CopyTangents(int vertexCount, Vector4[] src, Vector4[] dst, ref int offset, Matrix4x4 transform)
        {
            for (int i = 0; i < src.Length; ++i)
            {
                Vector4 t = src[i];
                Vector3 d = transform.MultiplyVector(new Vector3(t.x, t.y, t.z)).normalized;
                dst[offset + i] = new Vector4(d.x, d.y, d.z, t.w);
            }
            for (int i = src.Length; i < vertexCount; ++i)
                dst[offset + i] = new Vector4(0, 0, 1, 0);
            offset += vertexCount;
        }

        public static void CopyUV(int vertexCount, Vector2[] src, Vector2[] dst, ref int offset)
        {
            for (int i = 0; i < src.Length; ++i)
                dst[offset + i] = src[i];
            offset += vertexCount;
        }

        public static void CopyUVScaleOffset(int vertexCount, Vector2[] src, Vector2[] dst, Vector4 scaleOffset, ref int offset)
        {
            for (int i = 0; i < src.Length; ++i)
                dst[offset + i] = new Vector2(src[i].x * scaleOffset.x + scaleOffset.z, src[i].y * scaleOffset.y + scaleOffset.w);
            offset += vertexCount;
        }

        public static void CopyColors(int vertexCount, Color[] src, Color[] dst, ref int offset)
        {
            for (int i = 0; i < src.Length; ++i)
                dst[offset + i] = src[i];
            for (int i = src.Length; i < vertexCount; ++i)
                dst[offset + i] = Color.white;
            offset += vertexCount;
        }
    }
}
