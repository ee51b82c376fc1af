using NivexEngine;

namespace NivexTests
{
    // Loops the texture and mesh benchmark (bench/ScriptTextureMeshBench.cpp)
    // runs beside the empty internal call and memcpy of the same bytes.
    public static class ScriptTextureMeshBenchTargets
    {
        static Vector3[] s_Vertices;

        public static void SetAndReadVertices(Mesh mesh, int vertexCount)
        {
            if (s_Vertices == null || s_Vertices.Length != vertexCount)
            {
                s_Vertices = new Vector3[vertexCount];
                for (int i = 0; i < vertexCount; ++i)
                    s_Vertices[i] = new Vector3(i, i * 0.5f, 1);
            }
            mesh.vertices = s_Vertices;
            Vector3[] back = mesh.vertices;
            if (back.Length != vertexCount)
                throw new System.Exception("vertices lost");
        }

        public static void SetEveryPixel(Texture2D texture)
        {
            Color c = new Color(0.5f, 0.25f, 1.0f, 1.0f);
            int w = texture.width, h = texture.height;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    texture.SetPixel(x, y, c);
        }

        public static void ReadAllPixels(Texture2D texture)
        {
            if (texture.GetPixels().Length != texture.width * texture.height)
                throw new System.Exception("pixels lost");
        }

        // 100 small meshes of one material combined into one batch; the
        // objects are made and destroyed in the loop, as batching changes them.
        public static void CombineHundred(Material material, Mesh mesh)
        {
            GameObject[] objects = new GameObject[100];
            for (int i = 0; i < objects.Length; ++i)
            {
                GameObject go = new GameObject("Batched");
                ((MeshFilter)go.AddComponent(typeof(MeshFilter))).sharedMesh = mesh;
                ((Renderer)go.AddComponent(typeof(MeshRenderer))).sharedMaterial = material;
                go.transform.position = new Vector3(i, 0, 0);
                objects[i] = go;
            }
            BatchingUtility.Combine(objects, null);
            Mesh combined = ((MeshFilter)objects[0].GetComponent(typeof(MeshFilter))).sharedMesh;
            foreach (GameObject go in objects)
                Object.DestroyImmediate(go);
            Object.DestroyImmediate(combined);
        }
    }
}
