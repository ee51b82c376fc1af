using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;
using NivexTests;

namespace NivexGameTests.Units
{
    // At 1/32 s a frame: 0.6 s is 19.2 frames, 0.5 s is 16.
    public static class AnimationControlTests
    {
        static void Near(float expected, float actual, string what)
        {
            if (System.Math.Abs(expected - actual) > 1e-4f)
                Check.Equal(expected, actual, what);
        }

        [Test]
        public static void TheCursorMeasuresThePlayingClipsLoop()
        {
            using (TestUnit unit = new TestUnit("walk 2, idle 1", 8f, false))
            {
                unit.Animator.Play(AnimationName.walk);
                unit.Animation["walk"].normalizedTime = 2.25f;
                ClipCursor cursor = unit.Animator.CurrentCursor();
                Check.True(cursor != null && cursor.State.name == "walk", "the enabled state's cursor");
                Near(0.25f, cursor.Fraction(), "the place inside the third loop");
                Check.Equal(30, cursor.FrameCount(), "2 s at 15 frames a second");
                Check.Equal(7, cursor.CurrentFrame(), "7.5 frames in, truncated");
                Near(1.5f, unit.Animator.RemainingTime(), "three quarters of 2 s left");
                Check.True(unit.Animator.CurrentCursor() == cursor, "the same state keeps its cursor");

                unit.Animator.Play(AnimationName.idle);
                Check.True(unit.Animator.CurrentCursor() != cursor, "another state gets a new cursor");
                ClipCursor idle = unit.Animator.Cursor;
                unit.Animation.Stop();
                Check.True(unit.Animator.CurrentCursor() == null, "no enabled state: no cursor");
                Check.True(unit.Animator.Cursor == idle, "and the last one is kept");
                Near(0f, unit.Animator.RemainingTime(), "nothing left to wait for");
                Near(3f, unit.Animator.RequiredAcceleration(10f, 2f, 2f), "10 in 2 s from speed 2");
            }
        }

        [Test]
        public static void AwakeTakesTheLastAnimatedChildOfTheModel()
        {
            GameObject root = new GameObject("Unit");
            try
            {
                Transform model = new GameObject(Children.Model).transform;
                model.parent = root.transform;
                Animation[] animations = new Animation[3];
                string[] names = { "AnimFirst", "AnimLast", "Shadow" };
                for (int i = 0; i < 3; ++i)
                {
                    GameObject child = new GameObject(names[i]);
                    child.transform.parent = model;
                    animations[i] = (Animation)child.AddComponent(typeof(Animation));
                }
                AnimationController controller = (AnimationController)root.AddComponent(typeof(AnimationController));
                Check.True(controller.Animation == animations[1], "the last child named Anim...; Shadow is no rig");
                Check.True(controller.IsPlayingAnyOf3() == false, "nothing moves yet");
            }
            finally
            {
                Object.DestroyImmediate(root);
            }
        }

        [Test]
        public static void QueuedClipsStartAsThePlayingOneEndsItsLoopAndPlayEmptiesTheQueue()
        {
            Host.SetFrameTime(1f / 32f);
            using (TestUnit unit = new TestUnit("idle 1, attack 0.5", 8f, false))
            {
                AnimationController controller = unit.Animator;
                controller.Play(AnimationName.idle);
                unit.Animation["idle"].normalizedTime = 0.4f;
                controller.Queue.AddRange(new[] { AnimationName.attack, AnimationName.idle });
                controller.StartCoroutine(controller.RunQueue());
                Check.Equal(AnimationName.attack, controller.Current, "the first entry is current at once");
                int attack = 0, idle = 0;
                for (int frame = 1; frame <= 40; ++frame)
                {
                    Host.Frames(1);
                    if (attack == 0 && controller.IsPlaying(AnimationName.attack))
                        attack = frame;
                    if (attack != 0 && idle == 0 && controller.IsPlaying(AnimationName.idle))
                        idle = frame;
                }
                Check.Equal(20, attack, "0.6 s of idle left");
                Check.Equal(36, idle, "then the 0.5 s attack");
                Check.Equal(0, controller.Queue.Count, "each entry removed once its clip started");

                controller.Queue.Add(AnimationName.attack);
                controller.StartCoroutine(controller.RunQueue());
                Host.Frames(2);
                controller.Play(AnimationName.idle);
                Check.Equal(0, controller.Queue.Count, "Play empties the queue");
                Host.Frames(40);
                Check.True(!controller.IsPlaying(AnimationName.attack), "and the queue's wait never ends in a clip");
            }
        }
    }
}
