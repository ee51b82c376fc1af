using System;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // A unit of real game objects for one test, built as the unit prefabs
    // are: a root with Unit (or GuardUnit), AnimationController and
    // PathFollower over Model/AnimRig, whose Animation holds looping clips
    // of the given lengths ("walk 0.5, run 0.5"). Disposing destroys it.
    public sealed class TestUnit : IDisposable
    {
        public readonly GameObject Root;
        public readonly Unit Unit;
        public readonly AnimationController Animator;
        public readonly PathFollower Follower;
        public readonly Animation Animation;
        public readonly Transform Model;

        public TestUnit(string clips, float speed, bool guard)
        {
            Root = new GameObject("Unit");
            Model = new GameObject(Children.Model).transform;
            Model.parent = Root.transform;
            GameObject rig = new GameObject("AnimRig");
            rig.transform.parent = Model;
            GameObject pose = new GameObject("Pose");
            pose.transform.parent = rig.transform;
            Animation = (Animation)rig.AddComponent(typeof(Animation));
            Animation.playAutomatically = false;
            foreach (string entry in clips.Split(','))
            {
                string[] parts = entry.Trim().Split(' ');
                Animation.AddClip(Clip(float.Parse(parts[1], System.Globalization.CultureInfo.InvariantCulture)), parts[0]);
            }
            Unit = (Unit)Root.AddComponent(guard ? typeof(GuardUnit) : typeof(Unit));
            Unit.Speed = speed;
            Animator = (AnimationController)Root.AddComponent(typeof(AnimationController));
            Follower = (PathFollower)Root.AddComponent(typeof(PathFollower));
            Animator.Follower = Follower;
        }

        // A looping clip of that length that only holds the pose's scale.
        public static AnimationClip Clip(float length)
        {
            AnimationClip clip = new AnimationClip();
            clip.SetCurve("Pose", typeof(Transform), "localScale.x", AnimationCurve.Linear(0f, 1f, length, 1f));
            clip.wrapMode = WrapMode.Loop;
            return clip;
        }

        public void Dispose()
        {
            if (Root != null)
                Object.DestroyImmediate(Root);
        }
    }
}
