using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Static batching over procedural meshes: batches cut at the vertex
    // limit, names, sorting, subsets, mirroring and the combined channels.
    public static class StaticBatchingTests
    {
        const string kShader = "Shader \"Test/Batch\" { SubShader { Pass { Color (1,1,1,1) } } }";

        static List<string> CaptureLog(Action action) { return LogRecorder.Capture(action); }

        static List<Object> s_Made = new List<Object>();
        static T Keep<T>(T o) where T : Object { s_Made.Add(o); return o; }
        static void DestroyAll()
        {
            foreach (Object o in s_Made)
                if (o != null)
                    Object.DestroyImmediate(o);
            s_Made.Clear();
        }

        // A fan of triangles over vertexCount points on a line.
        static Mesh LineMesh(int vertexCount)
        {
            Mesh mesh = Keep(new Mesh());
            Vector3[] v = new Vector3[vertexCount];
            for (int i = 0; i < vertexCount; ++i)
                v[i] = new Vector3(i * 0.001f, (i & 1) * 0.001f, 0);
            mesh.vertices = v;
            mesh.triangles = new int[] { 0, 1, 2 };
            return mesh;
        }

        static GameObject Thing(string name, Mesh mesh, Material material, GameObject parent)
        {
            GameObject go = Keep(new GameObject(name));
            MeshFilter filter = (MeshFilter)go.AddComponent(typeof(MeshFilter));
            Renderer renderer = (Renderer)go.AddComponent(typeof(MeshRenderer));
            filter.sharedMesh = mesh;
            renderer.sharedMaterial = material;
            if (parent != null)
                go.transform.parent = parent.transform;
            return go;
        }

        static Mesh MeshOf(GameObject go) { return ((MeshFilter)go.GetComponent(typeof(MeshFilter))).sharedMesh; }

        static object CallInternal(string typeName, string method, params object[] arguments)
        {
            Type type = typeof(Mesh).Assembly.GetType("NivexEngine." + typeName);
            foreach (MethodInfo m in type.GetMethods(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static))
                if (m.Name == method && m.GetParameters().Length == arguments.Length)
                    return m.Invoke(null, arguments);
            throw new AssertionFailed("no " + typeName + "." + method);
        }

        [Test]
        public static void BatchesAreCutAtTheVertexLimitAndNamed()
        {
            Material material = Keep(new Material(kShader));
            try
            {
                // Ten 1000-vertex objects under a root: one mesh.
                GameObject root = Keep(new GameObject("Root"));
                GameObject[] small = new GameObject[10];
                for (int i = 0; i < 10; ++i)
                    small[i] = Thing("Small" + i, LineMesh(1000), material, root);
                BatchingUtility.Combine(root);
                Mesh combined = MeshOf(small[0]);
                Check.Equal("Combined Mesh (root: Root)", combined.name, "name without number");
                Check.Equal(10000, combined.vertexCount, "all vertices");
                Check.Equal(10, combined.subMeshCount, "one sub-mesh per object");
                bool[] seen = new bool[10];
                foreach (GameObject go in small)
                {
                    Check.True(MeshOf(go) == combined, go.name + " shares the mesh");
                    Check.True(go.renderer.staticBatchRootTransform == root.transform, go.name + " root");
                    Check.True(go.renderer.isPartOfStaticBatch, go.name + " is batched");
                    seen[Native.RendererSubsetIndices(go.renderer)[0]] = true;
                }
                Check.True(Array.TrueForAll(seen, s => s), "sorted positions map to subsets 0..9");
                CaptureLog(() => BatchingUtility.Combine(root));
                Check.True(MeshOf(small[3]) == combined, "batching again changes nothing");

                // Ten 10000-vertex objects: 60000 and 40000.
                GameObject[] big = new GameObject[10];
                for (int i = 0; i < 10; ++i)
                    big[i] = Thing("Big" + i, LineMesh(10000), material, null);
                BatchingUtility.Combine(big, null);
                Dictionary<Mesh, int> batches = new Dictionary<Mesh, int>();
                foreach (GameObject go in big)
                    batches[MeshOf(go)] = MeshOf(go).vertexCount;
                Check.Equal(2, batches.Count, "two batches");
                foreach (KeyValuePair<Mesh, int> b in batches)
                {
                    Check.True(b.Value == 60000 || b.Value == 40000, "batch of " + b.Value);
                    Check.Equal(b.Value == 60000 ? "Combined Mesh (root: scene)" : "Combined Mesh (root: scene) 2", b.Key.name, "batch name");
                }
                Check.True(big[0].renderer.staticBatchRootTransform == null, "no root in world space");

                // A first object above the batch limit (meshes hold at most 65000
                // vertices) stays alone; the next batch is the third index.
                Mesh huge = LineMesh(64500);
                GameObject lone = Thing("Huge", huge, material, null);
                lone.renderer.lightmapIndex = -1;
                GameObject[] after = new GameObject[3];
                for (int i = 0; i < 3; ++i)
                {
                    after[i] = Thing("After" + i, LineMesh(100), material, null);
                    after[i].renderer.lightmapIndex = 0;
                }
                BatchingUtility.Combine(new GameObject[] { after[0], lone, after[1], after[2] }, null);
                Check.True(MeshOf(lone) == huge, "the huge mesh stays");
                Check.Equal("Combined Mesh (root: scene) 3", MeshOf(after[0]).name, "index 0 empty, 1 alone");

                // One object alone changes nothing.
                Mesh single = LineMesh(10);
                GameObject one = Thing("One", single, material, null);
                BatchingUtility.Combine(new GameObject[] { one }, null);
                Check.True(MeshOf(one) == single && !one.renderer.isPartOfStaticBatch, "a single object stays");
            }
            finally { DestroyAll(); }
        }

        [Test]
        public static void SortingMaterialsAndMirroring()
        {
            try
            {
                Material a = Keep(new Material(kShader)), b = Keep(new Material(kShader));
                GameObject ga = Thing("A", LineMesh(3), a, null), gb = Thing("B", LineMesh(3), b, null);
                GameObject lit = Thing("Lit", LineMesh(3), a, null);
                lit.renderer.lightmapIndex = 0;
                ga.renderer.lightmapIndex = -1;
                GameObject bare = Keep(new GameObject("Bare"));
                object comparer = Activator.CreateInstance(typeof(Mesh).Assembly.GetType("NivexEngine.BatchSortComparer"));
                MethodInfo compare = comparer.GetType().GetMethod("Compare");
                Func<object, object, int> cmp = (x, y) => (int)compare.Invoke(comparer, new object[] { x, y });
                Check.Equal(Math.Sign(a.GetInstanceID().CompareTo(b.GetInstanceID())), Math.Sign(cmp(ga, gb)), "material IDs first");
                Check.True(cmp(ga, lit) < 0, "lightmap -1 before 0");
                Check.Equal(0, cmp(ga, ga), "same object");
                Check.Equal(Math.Sign(0.CompareTo(a.GetInstanceID())), Math.Sign(cmp(bare, ga)), "no renderer sorts with key 0");

                GameObject mirrored = Keep(new GameObject("M"));
                foreach (object[] c in new object[][] { new object[] { new Vector3(-1, 1, 1), true }, new object[] { new Vector3(-1, -1, 1), false }, new object[] { new Vector3(1, 1, 1), false } })
                {
                    mirrored.transform.localScale = (Vector3)c[0];
                    Check.Equal((bool)c[1], (bool)CallInternal("StaticBatcher", "IsMirrored", mirrored.transform), "mirrored " + c[0]);
                }

                // Three materials on a two-sub-mesh mesh: a warning and two subsets.
                Mesh two = LineMesh(4);
                two.subMeshCount = 2;
                two.SetTriangles(new int[] { 0, 1, 2 }, 0);
                two.SetTriangles(new int[] { 1, 2, 3 }, 1);
                GameObject g1 = Thing("Two1", two, a, null), g2 = Thing("Two2", LineMesh(3), a, null);
                g1.renderer.sharedMaterials = new Material[] { a, a, a };
                List<string> log = CaptureLog(() => BatchingUtility.Combine(new GameObject[] { g1, g2 }, null));
                Check.True(log.Contains("Renderer has 3 materials but its mesh only 2 sub-meshes; the extra materials are not batched"), "warning");
                Check.Equal(3, MeshOf(g1).subMeshCount, "two subsets of g1 and one of g2");
            }
            finally { DestroyAll(); }
        }

        static object MeshEntry(Mesh mesh, Matrix4x4 transform, Vector4 scaleOffset)
        {
            Type type = typeof(Mesh).Assembly.GetType("NivexEngine.BatchMeshEntry");
            object entry = Activator.CreateInstance(type);
            type.GetField("mesh").SetValue(entry, mesh);
            type.GetField("transform").SetValue(entry, transform);
            type.GetField("lightmapTilingOffset").SetValue(entry, scaleOffset);
            return entry;
        }

        static Array Entries(string typeName, params object[] entries)
        {
            Array array = Array.CreateInstance(typeof(Mesh).Assembly.GetType("NivexEngine." + typeName), entries.Length);
            for (int i = 0; i < entries.Length; ++i)
                array.SetValue(entries[i], i);
            return array;
        }

        static object Subset(Mesh mesh, int offset, int subMesh, bool mirrored)
        {
            Type type = typeof(Mesh).Assembly.GetType("NivexEngine.BatchSubsetEntry");
            object entry = Activator.CreateInstance(type);
            type.GetField("mesh").SetValue(entry, mesh);
            type.GetField("vertexOffset").SetValue(entry, offset);
            type.GetField("subMeshIndex").SetValue(entry, subMesh);
            type.GetField("mirrored").SetValue(entry, mirrored);
            return entry;
        }

        static string Join(int[] values) { return string.Join(",", Array.ConvertAll(values, v => v.ToString())); }

        [Test]
        public static void CombinedChannelsAndIndices()
        {
            try
            {
                Vector4 none = new Vector4(1, 1, 0, 0);
                Mesh withNormals = LineMesh(3);
                withNormals.normals = new Vector3[] { new Vector3(1, 1, 0).normalized, Vector3.up, Vector3.up };
                withNormals.uv = new Vector2[] { new Vector2(0.2f, 0.4f), Vector2.zero, Vector2.zero };
                Mesh plain = LineMesh(3);
                Matrix4x4 scale2 = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2, 1, 1));
                Mesh combined = null;
                List<string> log = CaptureLog(() => combined = (Mesh)CallInternal("BatchMeshCombiner", "CombineVertices",
                    Entries("BatchMeshEntry", MeshEntry(withNormals, scale2, new Vector4(0.5f, 0.5f, 0.25f, 0)),
                            MeshEntry(plain, Matrix4x4.identity, none)), "Combined"));
                Check.Equal(6, combined.vertexCount, "all vertices");
                Vector3[] normals = combined.normals;
                Vector3 expected = new Vector3(0.5f, 1, 0).normalized;
                Check.True((normals[0] - expected).sqrMagnitude < 1e-8f, "x halved then renormalised: " + normals[0]);
                Check.True(normals[4] == Vector3.up, "a mesh without normals is filled with up");
                Check.Equal(0, combined.tangents.Length, "no tangents when none has them");
                Vector2 lightmapped = combined.uv2[0];
                Check.True(Mathf.Abs(lightmapped.x - 0.35f) < 1e-6f && Mathf.Abs(lightmapped.y - 0.2f) < 1e-6f, "scale-offset UV: " + lightmapped);
                Check.Equal(1, log.FindAll(m => m == "Mesh without texture coordinates in a lightmapped batch: its lightmap coordinates stay zero").Count, "the mesh without UVs is reported once");
                Check.True(combined.uv2[4] == Vector2.zero, "and keeps zeros");
                Check.True(Mathf.Abs(combined.vertices[2].x - 0.004f) < 1e-7f, "positions scaled: " + combined.vertices[2]);

                // Mirrored list and strip, and the list fallback.
                Mesh stripMesh = LineMesh(4);
                stripMesh.SetTriangleStrip(new int[] { 0, 1, 2, 3 }, 0);
                Mesh listMesh = LineMesh(3);
                Mesh target = Keep(new Mesh());
                Vector3[] v = new Vector3[20];
                target.vertices = v;
                object[] args = { Entries("BatchSubsetEntry", Subset(listMesh, 10, 0, true)), false, target };
                CallInternal("BatchMeshCombiner", "CombineIndices", args);
                Check.Equal("12,11,10", Join(target.GetTriangles(0)), "mirrored list reversed");
                args = new object[] { Entries("BatchSubsetEntry", Subset(stripMesh, 10, 0, true)), true, target };
                CallInternal("BatchMeshCombiner", "CombineIndices", args);
                Check.Equal("10,10,11,12,13", Join(target.GetTriangleStrip(0)), "mirrored strip repeats its first index");
                args = new object[] { Entries("BatchSubsetEntry", Subset(stripMesh, 0, 0, false), Subset(listMesh, 4, 0, false)), true, target };
                CallInternal("BatchMeshCombiner", "CombineIndices", args);
                Check.Equal(0, target.GetTriangleStrip(1).Length, "a sub-mesh without strip turns strips off");
                Check.Equal("4,5,6", Join(target.GetTriangles(1)), "lists at their offset");
            }
            finally { DestroyAll(); }
        }
    }
}
