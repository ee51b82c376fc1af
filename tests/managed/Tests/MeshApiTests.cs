using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexTests
{
    // Meshes, mesh filters and their value types against the real engine.
    public static class MeshApiTests
    {
        static List<string> CaptureLog(Action action) { return LogRecorder.Capture(action); }

        static Mesh Quad(Vector3 offset)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { offset, offset + new Vector3(1, 0, 0), offset + new Vector3(1, 1, 0), offset + new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        [Test]
        public static void NewMeshIsEmptyAndChannelsCrossAsBlocks()
        {
            Mesh mesh = new Mesh();
            Check.Equal(0, mesh.vertexCount, "vertex count");
            Check.Equal(0, mesh.vertices.Length, "vertices");
            Check.Equal(0, mesh.normals.Length, "normals");
            Check.Equal(0, mesh.colors.Length, "colours");
            Check.Equal(0, mesh.boneWeights.Length, "bone weights");
            Check.Equal(0, mesh.bindposes.Length, "bind poses");
            Check.Equal(0, mesh.triangles.Length, "triangles");

            Mesh quad = Quad(Vector3.zero);
            Check.Equal(4, quad.vertexCount, "quad vertices");
            Check.Equal(0, quad.uv.Length, "no UVs gives an empty array, not zeros");
            quad.normals = new Vector3[] { Vector3.up, Vector3.up, Vector3.up, Vector3.up };
            Check.Equal(4, quad.normals.Length, "normals set");
            quad.normals = null;
            Check.Equal(0, quad.normals.Length, "null normals empty the channel");
            Check.Throws<NullReferenceException>(() => quad.vertices = null, "null vertices");
            Check.Throws<NullReferenceException>(() => quad.tangents = null, "null tangents");

            quad.colors = new Color[] { new Color(1, 0, 128 / 255f, 1), Color.white, Color.white, Color.white };
            Color c = quad.colors[0];
            Check.True(c.r == 1 && c.g == 0 && Mathf.Abs(c.b - 128 / 255f) < 1e-6f && c.a == 1, "colour bytes / 255: " + c);

            quad.normals = new Vector3[] { Vector3.up, Vector3.up, Vector3.up, Vector3.up };
            List<string> log = CaptureLog(() => quad.normals = new Vector3[3]);
            Check.True(log.Exists(m => m.Contains("Mesh.normals is out of bounds")), "wrong-length normals are reported");
            Check.Equal(4, quad.normals.Length, "and change nothing");
            Object.DestroyImmediate(mesh);
            Object.DestroyImmediate(quad);
        }

        [Test]
        public static void StripsAndSubMeshCounts()
        {
            Mesh mesh = Quad(Vector3.zero);
            int[] strip = { 0, 1, 3, 2 };
            mesh.SetTriangleStrip(strip, 0);
            int[] back = mesh.GetTriangleStrip(0);
            Check.Equal(strip.Length, back.Length, "strip length");
            for (int i = 0; i < strip.Length; ++i)
                Check.Equal(strip[i], back[i], "strip index " + i);
            Check.Throws<ArgumentException>(() => mesh.subMeshCount = -1, "negative sub-mesh count");
            Check.Throws<ArgumentException>(() => mesh.subMeshCount = 70000, "sub-mesh count past 16 bits");
            mesh.subMeshCount = 2;
            Check.Equal(2, mesh.subMeshCount, "two sub-meshes");
            foreach (int outside in new int[] { -1, 2 })
            {
                int[] triangles = null, stripBack = null;
                List<string> log = CaptureLog(() =>
                {
                    triangles = mesh.GetTriangles(outside);
                    stripBack = mesh.GetTriangleStrip(outside);
                });
                Check.Equal(2, log.FindAll(m => m.Contains("Failed getting triangles. Submesh index is out of bounds.")).Count,
                            "both getters report sub-mesh " + outside);
                Check.True(triangles != null && triangles.Length == 0, "an empty list for sub-mesh " + outside);
                Check.True(stripBack != null && stripBack.Length == 0, "an empty strip for sub-mesh " + outside);
            }
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void CombineMeshesReadsTheRecordAndSkipsDeadMeshes()
        {
            Mesh a = Quad(Vector3.zero), b = Quad(new Vector3(0, 0, 0)), dead = Quad(Vector3.zero);
            Object.DestroyImmediate(dead);
            CombineInstance first = new CombineInstance(), second = new CombineInstance(), third = new CombineInstance();
            first.mesh = a;
            first.transform = Matrix4x4.identity;
            second.mesh = b;
            second.transform = Matrix4x4.TRS(new Vector3(2, 0, 0), Quaternion.identity, Vector3.one);
            third.mesh = dead;
            third.transform = Matrix4x4.identity;
            Mesh combined = new Mesh();
            combined.CombineMeshes(new CombineInstance[] { first, second, third });
            Check.Equal(8, combined.vertexCount, "eight vertices");
            Check.Equal(12, combined.triangles.Length, "twelve indices");
            Check.Equal(2f, combined.vertices[4].x, "the second quad moved by its matrix");
            foreach (Object o in new Object[] { a, b, combined })
                Object.DestroyImmediate(o);
        }

        [Test]
        public static void BoneWeightEqualityAndRoundTrip()
        {
            BoneWeight w = new BoneWeight();
            w.weight0 = 0.5f; w.weight1 = 0.5f; w.boneIndex0 = 1; w.boneIndex1 = 2;
            BoneWeight near = w;
            near.weight0 = 0.500001f;
            Check.True(w == near, "weights 1e-6 apart are ==");
            Check.True(!w.Equals(near), "Equals compares exactly");
            BoneWeight other = w;
            other.boneIndex1 = 3;
            Check.True(w != other, "one index apart");
            Check.True(!w.Equals("text"), "another type");
            Check.Equal(w.GetHashCode(), ((BoneWeight)(object)w).GetHashCode(), "stable hash");

            Mesh mesh = Quad(Vector3.zero);
            mesh.boneWeights = new BoneWeight[] { w, w, other, w };
            BoneWeight[] back = mesh.boneWeights;
            Check.True(back.Length == 4 && back[2].boneIndex1 == 3 && back[0].weight1 == 0.5f, "bone weights cross unchanged");
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public static void MeshFilterInstanceIsMadeOnceAndDrawn()
        {
            GameObject go = new GameObject("Filtered");
            MeshFilter filter = (MeshFilter)go.AddComponent(typeof(MeshFilter));
            MeshRenderer renderer = (MeshRenderer)go.AddComponent(typeof(MeshRenderer));
            Mesh shared = Quad(Vector3.zero);
            shared.name = "Quad";
            filter.sharedMesh = shared;
            Check.True(filter.sharedMesh == shared, "shared mesh reads back");
            Mesh first = filter.mesh;
            Mesh second = filter.mesh;
            Check.True(first == second && first != shared, "one copy");
            Check.Equal("Quad Instance", first.name, "the copy's name");
            Check.True(filter.sharedMesh == first, "the copy becomes the filter's mesh");
            filter.mesh = null;
            Check.True(filter.sharedMesh == null, "null mesh");
            Check.True(renderer != null, "renderer");
            Object.DestroyImmediate(go);
            Object.DestroyImmediate(shared);
            Object.DestroyImmediate(first);
        }
    }
}
