using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using NivexEngine;

// The scripts' keyframed curves: factories, keys in and out, index errors,
// wrap modes and the native curve's lifetime.
namespace NivexTests
{
    public static class AnimationCurveTests
    {
        static void KeyIs(Keyframe key, float time, float value, float inSlope, float outSlope, string what)
        {
            Check.Equal(time, key.time, what + " time");
            Check.Equal(value, key.value, what + " value");
            Check.Equal(inSlope, key.inSlope, what + " in");
            Check.Equal(outSlope, key.outSlope, what + " out");
        }

        [Test]
        public static void FactoriesKeysAndEvaluation()
        {
            AnimationCurve linear = AnimationCurve.Linear(0, 0, 2, 4);
            Check.Equal(2, linear.length, "linear keys");
            KeyIs(linear[0], 0, 0, 0, 2, "linear 0");
            KeyIs(linear[1], 2, 4, 2, 0, "linear 1");
            Check.Equal(2f, linear.Evaluate(1), "linear at 1");
            AnimationCurve ease = AnimationCurve.EaseInOut(0, 1, 1, 3);
            KeyIs(ease.keys[0], 0, 1, 0, 0, "ease 0");
            KeyIs(ease.keys[1], 1, 3, 0, 0, "ease 1");
            Check.Equal(2f, ease.Evaluate(0.5f), "ease halfway");

            Keyframe key = new Keyframe(1, 2);
            key.tangentMode = 5;
            Check.Equal(0, key.tangentMode, "tangent mode");
            Check.Equal(16, System.Runtime.InteropServices.Marshal.SizeOf(typeof(Keyframe)), "key size");
        }

        [Test]
        public static void SetKeysSortsKeepingEqualTimes()
        {
            AnimationCurve curve = new AnimationCurve();
            curve.keys = new Keyframe[] { new Keyframe(2, 20), new Keyframe(1, 10), new Keyframe(2, 21), new Keyframe(0, 0) };
            Keyframe[] keys = curve.keys;
            Check.Equal(4, keys.Length, "count");
            Check.Equal(0f, keys[0].time, "first");
            Check.Equal(1f, keys[1].time, "second");
            Check.Equal(20f, keys[2].value, "equal times keep their order");
            Check.Equal(21f, keys[3].value, "equal times keep their order (2)");
            curve.keys = null;
            Check.Equal(0, curve.length, "null keys");
            Check.Equal(0f, curve.Evaluate(3), "no keys");
        }

        [Test]
        public static void EditingAndWrapModes()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(2, 2));
            Check.Equal(1, curve.AddKey(1, 4), "add and smooth");
            Check.Equal(1f, curve[1].outSlope, "smoothed middle key");
            Check.Equal(4f, curve[0].outSlope, "smoothed first key");
            Check.Equal(-1, curve.AddKey(new Keyframe(1, 9)), "same time");
            Check.Equal(1, curve.MoveKey(1, new Keyframe(1.5f, 5)), "moved between its neighbours");
            curve.RemoveKey(0);
            Check.Equal(2, curve.length, "removed");
            curve.SmoothTangents(0, 1);
            curve.preWrapMode = WrapMode.Once;
            Check.Equal(WrapMode.ClampForever, curve.preWrapMode, "once reads back clamp forever");
            curve.postWrapMode = WrapMode.Loop;
            Check.Equal(WrapMode.Loop, curve.postWrapMode, "loop");
            curve.postWrapMode = WrapMode.PingPong;
            Check.Equal(WrapMode.PingPong, curve.postWrapMode, "ping-pong");
        }

        [Test]
        public static void BadIndicesRaiseIndexErrors()
        {
            AnimationCurve curve = AnimationCurve.Linear(0, 0, 1, 1);
            IndexOutOfRangeException e = Check.Throws<IndexOutOfRangeException>(() => { Keyframe k = curve[-1]; }, "get -1");
            Check.Equal("", e.Message, "empty message");
            Check.Throws<IndexOutOfRangeException>(() => { Keyframe k = curve[curve.length]; }, "get length");
            Check.Throws<IndexOutOfRangeException>(() => curve.RemoveKey(curve.length), "remove length");
            Check.Throws<IndexOutOfRangeException>(() => curve.MoveKey(2, new Keyframe()), "move length");
            Check.Throws<IndexOutOfRangeException>(() => curve.SmoothTangents(-1, 0), "smooth -1");
            Check.Equal(2, curve.length, "unchanged");
        }

        // The curves are held by a handle, not by a reference on the stack:
        // freeing the handle leaves nothing that a conservative scan of the
        // stack could still find.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static GCHandle MakeCurves(int count)
        {
            AnimationCurve[] curves = new AnimationCurve[count];
            for (int i = 0; i < count; ++i)
            {
                curves[i] = AnimationCurve.Linear(0, i, 1, i + 1);
                curves[i].AddKey(0.5f, 3);
            }
            return GCHandle.Alloc(curves);
        }

        // Counted while they are held, so that a collection during the
        // making (of garbage left by earlier tests) cannot lower the count
        // the freeing is measured against.
        [Test]
        public static void DroppedCurvesAreCollectedWithTheirNativeCurves()
        {
            GCHandle made = MakeCurves(1000);
            int held = Native.LiveAnimationCurves();
            Check.True(held >= 1000, "curves made");
            made.Free();
            for (int i = 0; i < 5 && Native.LiveAnimationCurves() > held - 1000; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            Check.True(Native.LiveAnimationCurves() <= held - 1000, "native curves left");
        }
    }
}
