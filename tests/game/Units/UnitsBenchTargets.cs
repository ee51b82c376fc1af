using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Units
{
    // What bench/GameUnitsBench.cpp measures: a batch's frame over moving
    // parts that all moved (every quad rewritten into the caches and the
    // arrays uploaded once), against assigning the same vertex and texture
    // coordinate arrays to the mesh once; and a melee guard's choice of
    // target among walkers along the road (path distances within its
    // radius), against as many straight distances.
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

        static UnitScene units;
        static GuardController guard;
        static List<Unit> candidates;
        static float nearest;

        // Walkers every 10 units along a straight road, the guard at its start.
        public static void MakeCandidates(int count)
        {
            Drop();
            units = new UnitScene("G 0 0, E " + (10 * count + 10) + " 0", "G-E");
            GuardUnit unit = units.Make<GuardUnit, BasicGuard>("Guard", Vector3.zero);
            unit.GuardRadius = 10f * count + 10f;
            unit.gameObject.active = true;
            unit.Follower.SetPosition(units.Path["G"].Position);
            guard = unit.GetComponent<BasicGuard>();
            // Its Start chooses its selector; no frame runs here.
            typeof(BasicGuard).GetMethod("Start", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(guard, null);
            candidates = new List<Unit>();
            for (int i = count; i > 0; --i)
            {
                WalkerUnit walker = units.Make<WalkerUnit, Walker>("Walker-" + i, Vector3.zero);
                walker.gameObject.active = true;
                PathPosition at = PathGraph.Instance.Walk(units.Path["G"], units.Path["E"], 10f * i);
                walker.Follower.SetPosition(at);
                walker.transform.position = at.Point;
                candidates.Add(walker);
            }
        }

        public static void ChooseMeleeTarget()
        {
            guard.Selector(candidates);
        }

        public static void StraightDistances()
        {
            Vector3 from = guard.transform.position;
            float best = float.PositiveInfinity;
            foreach (Unit candidate in candidates)
                best = Mathf.Min(best, Vector3.Distance(from, candidate.transform.position));
            nearest = best;
        }

        public static void Drop()
        {
            if (scene != null)
                scene.Dispose();
            scene = null;
            parts = null;
            batch = null;
            if (units != null)
                units.Dispose();
            units = null;
            guard = null;
            candidates = null;
        }
    }
}
