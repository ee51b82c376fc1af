using System;
using System.Collections;
using System.Reflection;
using NivexEngine;
using NivexGameTests.Units;

namespace NivexGameTests.Paths
{
    // What bench/GamePathBench.cpp measures of the follower: one frame of
    // 100 units walking a long line (each follower's Update and one step of
    // its segment walk, as the player loop runs them), against 100 bare
    // Transform.Translate calls on as many objects.
    public static class FollowerBenchTargets
    {
        const int Units = 100;

        static PathScene scene;
        static TestUnit[] units;
        static Action[] updates;
        static IEnumerator[] walks;
        static Transform[] bare;
        static readonly Vector3 Step = new Vector3(0.25f, 0f, 0f);

        public static void MakeFollowers()
        {
            Drop();
            scene = new PathScene("A 0 0, B 100000 0", "A-B");
            PathSegment segment = PathGraph.Instance.GetSegment(scene["A"], scene["B"]);
            MethodInfo run = typeof(PathFollower).GetMethod("FollowSegmentRun", BindingFlags.Instance | BindingFlags.NonPublic);
            units = new TestUnit[Units];
            updates = new Action[Units];
            walks = new IEnumerator[Units];
            bare = new Transform[Units];
            for (int i = 0; i < Units; i++)
            {
                units[i] = new TestUnit("walk 0.5", 8f, false);
                PathFollower follower = units[i].Follower;
                follower.SetPosition(scene["A"].Position);
                units[i].Animator.PlayWalk();
                follower.Destination = scene["B"].Position;
                updates[i] = (Action)Delegate.CreateDelegate(typeof(Action), follower, "Update");
                walks[i] = (IEnumerator)run.Invoke(follower, new object[] { segment });
                bare[i] = new GameObject("Bare").transform;
            }
        }

        public static int FollowerFrame()
        {
            int moving = 0;
            for (int i = 0; i < Units; i++)
            {
                updates[i]();
                moving += walks[i].MoveNext() ? 1 : 0;
            }
            return moving;
        }

        public static int TranslateFrame()
        {
            for (int i = 0; i < Units; i++)
                bare[i].Translate(Step);
            return Units;
        }

        public static void Drop()
        {
            if (units != null)
            {
                foreach (TestUnit unit in units)
                    unit.Dispose();
                foreach (Transform transform in bare)
                    NivexEngine.Object.DestroyImmediate(transform.gameObject);
            }
            units = null;
            bare = null;
            if (scene != null)
                scene.Dispose();
            scene = null;
        }
    }
}
