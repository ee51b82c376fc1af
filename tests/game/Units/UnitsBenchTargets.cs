using NivexEngine;
using NivexTests;

namespace NivexGameTests.Units
{
    // What bench/GameUnitsBench.cpp measures: a batch's frame over moving
    // parts that all moved (every quad rewritten into the caches and the
    // arrays uploaded once), against assigning the same vertex and texture
    // coordinate arrays to the mesh once.
    public static class UnitsBenchTargets
    {
        static QuadScene scene;
        static XManPart[] parts;
        static XMan batch;
        static Vector3[] vertices;
        static Vector2[] uvs;
        static float shift = 0.01f;

        public static void MakeParts(int count)
        {
            Drop();
            scene = new QuadScene();
            parts = new XManPart[count];
            for (int i = 0; i < count; ++i)
                parts[i] = scene.Part("Part" + i, new Vector3(i % 20, i / 20, -0.01f), false);
            batch = parts[0].Builder;
            vertices = batch.Mesh.vertices;
            uvs = batch.Mesh.uv;
        }

        // Every part moves sideways, inside its depth layer, then the batch
        // rewrites them as its LateUpdate does each frame.
        public static void MoveAndRewrite()
        {
            shift = -shift;
            foreach (XManPart part in parts)
                part.transform.Translate(shift, 0f, 0f);
            batch.LateUpdate();
        }

        public static void AssignOnce()
        {
            batch.Mesh.vertices = vertices;
            batch.Mesh.uv = uvs;
        }

        public static int PartCount()
        {
            return batch != null ? batch.PartCount : 0;
        }

        public static void Drop()
        {
            if (scene != null)
                scene.Dispose();
            scene = null;
            parts = null;
            batch = null;
        }
    }
}
