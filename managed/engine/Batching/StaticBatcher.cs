using System;
using System.Collections;

namespace NivexEngine
{
    // Merges the meshes of many renderers into a few large meshes already in
    // one common space; each renderer then draws its own sub-mesh range of
    // the shared mesh.
    internal class StaticBatcher
    {
        // Indices of a combined mesh stay 16-bit.
        const int kMaxVerticesInBatch = 64000;
        const string kNamePrefix = "Combined Mesh";

        public StaticBatcher() { }

        public static void Combine(GameObject root, bool useStrips)
        {
            Combine(root, false, useStrips);
        }

        public static void Combine(GameObject root, bool onlyStatic, bool useStrips)
        {
            Object[] all = Object.FindObjectsOfType(typeof(GameObject));
            ArrayList kept = new ArrayList();
            Transform rootTransform = root != null ? root.transform : null;
            foreach (Object o in all)
            {
                GameObject go = o as GameObject;
                if (go == null)
                    continue;
                if (rootTransform != null && !go.transform.IsChildOf(rootTransform))
                    continue;
                if (onlyStatic && !go.isStatic)
                    continue;
                kept.Add(go);
            }
            Combine((GameObject[])kept.ToArray(typeof(GameObject)), root, useStrips);
        }

        public static void Combine(GameObject[] gos, GameObject staticBatchRoot, bool useStrips)
        {
            Matrix4x4 rootMatrix = Matrix4x4.identity;
            Transform rootTransform = null;
            if (staticBatchRoot)
            {
                rootTransform = staticBatchRoot.transform;
                rootMatrix = rootTransform.worldToLocalMatrix;
            }
            int batchIndex = 0;
            int vertexCount = 0;
            ArrayList meshes = new ArrayList();
            ArrayList subsets = new ArrayList();
            Array.Sort(gos, new BatchSortComparer());
            foreach (GameObject go in gos)
            {
                MeshFilter filter = go != null ? (MeshFilter)go.GetComponent(typeof(MeshFilter)) : null;
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null)
                    continue;
                Renderer renderer = filter.renderer;
                if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                    continue;
                int meshVertices = mesh.vertexCount;
                if (vertexCount + meshVertices > kMaxVerticesInBatch)
                {
                    MakeBatch(meshes, subsets, rootTransform, batchIndex, useStrips);
                    ++batchIndex;
                    meshes.Clear();
                    subsets.Clear();
                    vertexCount = 0;
                }
                BatchMeshEntry entry = new BatchMeshEntry();
                entry.mesh = mesh;
                entry.renderer = renderer;
                entry.transform = rootMatrix * filter.transform.localToWorldMatrix;
                entry.lightmapTilingOffset = renderer.lightmapTilingOffset;
                meshes.Add(entry);
                bool mirrored = IsMirrored(filter.transform);
                Material[] materials = renderer.sharedMaterials;
                int subMeshCount = mesh.subMeshCount;
                if (materials.Length > subMeshCount)
                    Debug.LogWarning("Renderer has " + materials.Length + " materials but its mesh only " + subMeshCount +
                                     " sub-meshes; the extra materials are not batched");
                int used = Math.Min(materials.Length, subMeshCount);
                for (int s = 0; s < used; ++s)
                {
                    BatchSubsetEntry subset = new BatchSubsetEntry();
                    subset.mesh = mesh;
                    subset.vertexOffset = vertexCount;
                    subset.gameObject = go;
                    subset.subMeshIndex = s;
                    subset.mirrored = mirrored;
                    subsets.Add(subset);
                }
                vertexCount += meshVertices;
            }
            MakeBatch(meshes, subsets, rootTransform, batchIndex, useStrips);
        }

        static void MakeBatch(ArrayList meshes, ArrayList subsets, Transform staticBatchRootTransform, int batchIndex, bool useStrips)
        {
            if (meshes.Count < 2)
                return;
            BatchMeshEntry[] meshEntries = (BatchMeshEntry[])meshes.ToArray(typeof(BatchMeshEntry));
            BatchSubsetEntry[] subsetEntries = (BatchSubsetEntry[])subsets.ToArray(typeof(BatchSubsetEntry));
            string name = kNamePrefix + " (root: " + (staticBatchRootTransform != null ? staticBatchRootTransform.name : "scene") + ")";
            if (batchIndex > 0)
                name = name + " " + (batchIndex + 1);
            Mesh combined = BatchMeshCombiner.CombineVertices(meshEntries, name);
            BatchMeshCombiner.CombineIndices(subsetEntries, useStrips, ref combined);
            for (int k = 0; k < subsetEntries.Length; ++k)
            {
                GameObject go = subsetEntries[k].gameObject;
                Renderer renderer = go.renderer;
                renderer.SetSubsetIndex(subsetEntries[k].subMeshIndex, k);
                renderer.staticBatchRootTransform = staticBatchRootTransform;
                ((MeshFilter)go.GetComponent(typeof(MeshFilter))).sharedMesh = combined;
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }

        public static bool IsMirrored(Transform transform)
        {
            Vector3 s = transform.lossyScale;
            int negative = (s.x < 0 ? 1 : 0) + (s.y < 0 ? 1 : 0) + (s.z < 0 ? 1 : 0);
            return (negative & 1) != 0;
        }
    }
}
