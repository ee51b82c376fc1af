using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using NivexEngine;
using Object = NivexEngine.Object;

// The animation script API over a real hierarchy. The native tests
// (tests/Runtime/Animation/AnimationScriptApiTests.cpp) run these checks,
// which throw on a failure, and look at the log around them.
namespace NivexTests
{
    public static class AnimationApiNative
    {
        // Moves the clock on by dt seconds and updates the component at the new time.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Advance(Animation animation, double dt);
        // Native event records made by scripts and not freed yet.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int LiveEvents();
    }

    // Handlers of the event checks: what they read and what their writes raised.
    public class AnimationApiEventScript : MonoBehaviour
    {
        public static List<string> Seen = new List<string>();
        public static AnimationEvent Kept;
        public static AnimationState FiringState;
        public float glow;

        void Half(AnimationEvent e)
        {
            Kept = e;
            FiringState = e.animationState;
            Seen.Add(e.time.ToString("0.###") + "|" + e.functionName + "|" + e.stringParameter + "|" + e.data + "|" +
                     e.floatParameter.ToString("0.###") + "|" + e.intParameter + "|" +
                     (e.objectReferenceParameter == null ? "null" : e.objectReferenceParameter.name));
            Seen.Add(Refusal(() => e.time = 1));
            Seen.Add(Refusal(() => e.functionName = "x"));
            Seen.Add(Refusal(() => e.objectReferenceParameter = null));
        }

        void Plain() { Seen.Add("plain"); }

        static string Refusal(Action write)
        {
            try { write(); }
            catch (Exception ex) { return ex.GetType().Name + ": " + ex.Message; }
            return "written";
        }
    }

    public static class AnimationApiChecks
    {
        const string OutOfBounds = "Animation State out of bounds!";

        // A root with a child "arm", an Animation on the root (not playing on
        // its own) and the clip "run": arm.localPosition.x from 0 to 2 over 1 s.
        static Animation NewAnimated(out GameObject root)
        {
            root = new GameObject("root");
            GameObject arm = new GameObject("arm");
            arm.transform.parent = root.transform;
            Animation animation = (Animation)root.AddComponent(typeof(Animation));
            animation.playAutomatically = false;
            animation.AddClip(LinearClip(), "run");
            return animation;
        }

        static AnimationClip LinearClip()
        {
            AnimationClip clip = new AnimationClip();
            clip.SetCurve("arm", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 1, 2));
            return clip;
        }

        static float ArmX(GameObject root)
        {
            return root.transform.Find("arm").localPosition.x;
        }

        static void Near(float expected, float actual, string what)
        {
            if (Math.Abs(expected - actual) > 1e-4f)
                throw new AssertionFailed(what + ": expected " + expected + ", got " + actual);
        }

        // The state list of a component, every field scripts can read, as one text.
        static string Describe(Animation animation)
        {
            List<string> parts = new List<string>();
            foreach (AnimationState s in animation)
                parts.Add(s.name + " e" + s.enabled + " w" + s.weight.ToString("0.####") + " t" + s.time.ToString("0.####") +
                          " l" + s.layer + " s" + s.speed + " m" + (int)s.wrapMode + " b" + s.blendMode);
            return animation.isPlaying + ":" + string.Join(";", parts.ToArray());
        }

        // Two components given the two forms; after the same updates they must read the same.
        static void SameAfter(Action<Animation> shortForm, Action<Animation> longForm, string what)
        {
            GameObject a, b;
            Animation first = NewAnimated(out a);
            Animation second = NewAnimated(out b);
            first.AddClip(LinearClip(), "walk");
            second.AddClip(LinearClip(), "walk");
            first.Play("walk");
            second.Play("walk");
            AnimationApiNative.Advance(first, 0.05);
            AnimationApiNative.Advance(second, 0.0);
            shortForm(first);
            longForm(second);
            for (int i = 0; i < 3; ++i)
            {
                AnimationApiNative.Advance(first, 0.1);
                AnimationApiNative.Advance(second, 0.0);
                Check.Equal(Describe(first), Describe(second), what + " after " + (i + 1) + " updates");
            }
            Object.DestroyImmediate(a);
            Object.DestroyImmediate(b);
        }

        public static void DefaultsLeaveTheSameStates()
        {
            SameAfter(x => x.CrossFade("run"), x => x.CrossFade("run", 0.3f, 0), "CrossFade");
            SameAfter(x => x.CrossFade("run", 0.5f), x => x.CrossFade("run", 0.5f, 0), "CrossFade with length");
            SameAfter(x => x.Blend("run"), x => x.Blend("run", 1, 0.3f), "Blend");
            SameAfter(x => x.Blend("run", 0.5f), x => x.Blend("run", 0.5f, 0.3f), "Blend with weight");
            SameAfter(x => x.CrossFadeQueued("run"), x => x.CrossFadeQueued("run", 0.3f, 0, 0), "CrossFadeQueued");
            SameAfter(x => x.CrossFadeQueued("run", 0.2f, 2), x => x.CrossFadeQueued("run", 0.2f, 2, 0), "CrossFadeQueued 3");
            SameAfter(x => x.PlayQueued("run"), x => x.PlayQueued("run", 0, 0), "PlayQueued");
            SameAfter(x => x.PlayQueued("run", 2), x => x.PlayQueued("run", 2, 0), "PlayQueued 2");
            SameAfter(x => x.Play("run"), x => x.PlayWithMode("run", 0), "Play by name");
            SameAfter(x => x.AddClip(LinearClip(), "extra"),
                      x => x.AddClip(LinearClip(), "extra", -2147483648, 2147483647), "AddClip");
            SameAfter(x => x.AddClip(LinearClip(), "extra", 0, 30),
                      x => x.AddClip(LinearClip(), "extra", 0, 30, false), "AddClip with frames");
            SameAfter(x => x.Play(), x => x.PlayWithMode(0), "Play default");

            // The mixing transform is the root; the curve drives its child.
            float[] armX = new float[3];
            for (int form = 0; form < 3; ++form)
            {
                GameObject root;
                Animation animation = NewAnimated(out root);
                AnimationState run = animation["run"];
                if (form == 0)
                    run.AddMixingTransform(root.transform);
                else
                    run.AddMixingTransform(root.transform, form == 1);
                animation.Play("run");
                AnimationApiNative.Advance(animation, 0.5);
                armX[form] = ArmX(root);
                Object.DestroyImmediate(root);
            }
            Near(1, armX[0], "AddMixingTransform (t) takes the child");
            Near(1, armX[1], "as (t, true) does");
            Near(0, armX[2], "(t, false) leaves it");
        }

        public static void MembersBindAndReadBack()
        {
            GameObject root;
            Animation animation = NewAnimated(out root);
            Check.True(root.animation == animation, "the game object's shortcut");
            Check.True(root.transform.animation == animation, "the component's shortcut");
            AnimationClip clip = animation.GetClip("run");
            Check.True(clip != null, "GetClip");
            Check.True(animation.GetClip("none") == null, "GetClip of a missing name");
            animation.clip = clip;
            Check.True(animation.clip == clip, "default clip");
            animation.wrapMode = WrapMode.PingPong;
            Check.Equal(WrapMode.PingPong, animation.wrapMode, "wrap mode");
            Check.Equal(WrapMode.PingPong, animation["run"].wrapMode, "the states take the wrap mode");
            animation.animatePhysics = true;
            Check.True(animation.animatePhysics, "animatePhysics");
            animation.animateOnlyIfVisible = true;
            Check.True(animation.animateOnlyIfVisible, "animateOnlyIfVisible");
            Check.True(!animation.playAutomatically, "playAutomatically");
            Check.Equal(1, animation.GetClipCount(), "clip count");
            Check.True(!animation.isPlaying && !animation.IsPlaying("run"), "nothing plays");
            Check.True(animation.Play(), "the default clip plays");
            Check.True(animation.isPlaying && animation.IsPlaying("run"), "it plays");
            animation.SyncLayer(1);
            animation.Rewind("run");
            animation.Rewind();
            animation.Sample();
            animation.Stop("run");
            animation.Stop();
            Check.True(!animation.isPlaying, "stopped");

            AnimationState state = animation["run"];
            Check.True(ReferenceEquals(state, animation["run"]), "one wrapper per state");
            Check.True(state.Equals(animation.GetStateAtIndex(0)) && state.GetHashCode() == animation["run"].GetHashCode(), "equal and hashed alike");
            Check.True(state.clip == clip, "state clip");
            state.enabled = true;
            Check.True(state.enabled, "enabled");
            state.speed = 2;
            Check.Equal(2f, state.speed, "speed");
            state.wrapMode = WrapMode.Loop;
            Check.Equal(WrapMode.Loop, state.wrapMode, "state wrap mode");
            state.blendMode = 1;
            Check.Equal(1, state.blendMode, "blend mode");
            state.weight = 3;
            Check.Equal(3f, state.weight, "weight as given");
            Check.Equal(1f, state.length, "length");
            Check.Equal("run", state.name, "name");

            AnimationEvent evt = new AnimationEvent();
            evt.time = 0.25f;
            evt.functionName = "f";
            evt.stringParameter = "s";
            Check.Equal("s", evt.data, "data is the string parameter");
            evt.data = "d";
            Check.Equal("d", evt.stringParameter, "string parameter is the data");
            evt.floatParameter = 1.5f;
            evt.intParameter = 3;
            evt.messageOptions = 1;
            evt.objectReferenceParameter = root;
            Check.True(evt.objectReferenceParameter == root && evt.animationState == null, "object and no state");
            Check.True(evt.time == 0.25f && evt.functionName == "f" && evt.floatParameter == 1.5f &&
                       evt.intParameter == 3 && evt.messageOptions == 1, "event fields");
            clip.AddEvent(evt);
            clip.wrapMode = WrapMode.Loop;
            Check.Equal(WrapMode.Loop, clip.wrapMode, "clip wrap mode");
            Check.Equal(60f, clip.frameRate, "frame rate");
            clip.EnsureQuaternionContinuity();
            clip.ClearCurves();
            animation.RemoveClip(clip);
            animation.AddClip(clip, "again");
            animation.RemoveClip("again");
            Check.Equal(0, animation.GetClipCount(), "clips removed");

            Object.DestroyImmediate(animation);
            NullReferenceException e = Check.Throws<NullReferenceException>(() => animation.Play("run"), "destroyed component");
            Check.Equal("", e.Message, "no message of its own");
            Check.Throws<NullReferenceException>(() => { bool b = animation.isPlaying; }, "destroyed component's getter");
            Object.DestroyImmediate(root);
        }

        public static void FailuresRaiseTheirTexts()
        {
            GameObject root;
            Animation animation = NewAnimated(out root);
            animation.AddClip(LinearClip(), "walk");
            animation.AddClip(LinearClip(), "jump");
            AnimationState walk = animation["walk"];
            animation.RemoveClip("walk");
            NullReferenceException dead = Check.Throws<NullReferenceException>(() => { float t = walk.time; }, "removed state");
            Check.Equal("", dead.Message, "a dead state's empty message");
            Check.Throws<NullReferenceException>(() => walk.speed = 1, "removed state's setter");

            int count = animation.GetStateCount();
            Check.Equal(2, count, "two states left");
            animation.Play("run");
            animation.Sample();
            Check.Equal(OutOfBounds, Check.Throws<NivexException>(() => animation.GetStateAtIndex(-1), "-1").Message, "-1 text");
            Check.Equal(OutOfBounds, Check.Throws<NivexException>(() => animation.GetStateAtIndex(count), "count").Message, "count text");
            Check.Equal("jump", animation.GetStateAtIndex(count - 1).name, "the last of the sorted list");

            IEnumerator states = animation.GetEnumerator();
            Check.Equal(OutOfBounds, Check.Throws<NivexException>(() => { object o = states.Current; }, "Current first").Message, "Current text");
            animation.AddClip(LinearClip(), "walk");
            int seen = 0;
            foreach (AnimationState s in animation)
                seen++;
            Check.Equal(3, seen, "three states enumerate");

            Check.True(animation.CrossFadeQueued("missing") == null, "a queued missing name is null");
            Check.True(animation.PlayQueued("missing") == null, "a played missing name is null");
            animation.CrossFade("missing");
            animation.Blend("missing");

            AnimationClip clip = LinearClip();
            Check.Equal("", Check.Throws<NullReferenceException>(() => clip.SetCurve("", null, "x", null), "null type").Message, "null type text");
            clip.SetCurve("", typeof(UncataloguedScript), "value", AnimationCurve.Linear(0, 0, 5, 1));
            Check.Equal(1f, clip.length, "an unknown script leaves the clip");
            Check.Throws<NullReferenceException>(() => animation.AddClip(null, "x"), "null clip");
            Check.Throws<NullReferenceException>(() => animation["jump"].AddMixingTransform(null), "null transform");
            Object.DestroyImmediate(root);
        }

        // Play of a missing name, then the default clip when none is set; the
        // native side checks the log.
        public static void MissingNamesAreLogged()
        {
            GameObject root;
            Animation animation = NewAnimated(out root);
            Check.True(animation.Play("ghost"), "a missing name still answers true");
            Check.True(!animation.Play(0), "no default clip");
            Object.DestroyImmediate(root);
        }

        public static void StatesTakeTheirValues()
        {
            GameObject root;
            Animation animation = NewAnimated(out root);
            AnimationClip clip = animation.GetClip("run");
            AnimationEvent half = new AnimationEvent();
            half.time = 0.5f;
            half.functionName = "Plain";
            clip.AddEvent(half);
            root.AddComponent(typeof(AnimationApiEventScript));
            AnimationApiEventScript.Seen.Clear();
            AnimationState run = animation["run"];
            animation.Play("run");
            run.time = 0.5f;
            Check.Equal(0, AnimationApiEventScript.Seen.Count, "setting the time fires nothing");
            AnimationApiNative.Advance(animation, 0.1);
            Check.Equal("plain", string.Join(",", AnimationApiEventScript.Seen.ToArray()), "the event at the set time");
            Near(1.2f, ArmX(root), "the pose at 0.6");

            // A range of (0.5, 2.0): a curve from 0.5 to 2.
            AnimationClip ranged = new AnimationClip();
            ranged.SetCurve("arm", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0.5f, 0, 2, 1));
            animation.AddClip(ranged, "ranged");
            AnimationState r = animation["ranged"];
            r.normalizedTime = 0.5f;
            Near(1f, r.time, "normalized time of the range end");
            Near(0.5f, r.normalizedTime, "reads back");
            r.speed = 1;
            r.normalizedSpeed = 0.25f;
            Near(0.5f, r.speed, "normalized speed");
            Near(0.25f, r.normalizedSpeed, "reads back");

            animation.Sample();
            AnimationState head = animation.GetStateAtIndex(0);
            head.name = "aaa";
            animation.Sample();
            Check.True(ReferenceEquals(head, animation.GetStateAtIndex(0)), "renaming does not re-sort");
            AnimationState last = animation.GetStateAtIndex(animation.GetStateCount() - 1);
            last.layer = 5;
            Check.Equal(5, last.layer, "layer");
            Check.True(ReferenceEquals(last, animation.GetStateAtIndex(animation.GetStateCount() - 1)), "no re-sort before the sample");
            animation.Sample();
            Check.True(ReferenceEquals(last, animation.GetStateAtIndex(0)), "the sample puts the higher layer first");

            AnimationClip empty = new AnimationClip();
            AnimationCurve flat = new AnimationCurve(new Keyframe(0, 1));
            empty.SetCurve("arm", typeof(Transform), "localPosition.y", flat);
            animation.AddClip(empty, "pose");
            AnimationState still = animation["pose"];
            Check.Equal(0f, still.length, "a zero-length state");
            still.time = 2;
            still.speed = 3;
            Check.Equal(0f, still.normalizedTime, "normalized time of length 0");
            Check.Equal(0f, still.normalizedSpeed, "normalized speed of length 0");
            Object.DestroyImmediate(root);
        }

        public static void WeightWrittenMidFade()
        {
            GameObject root;
            Animation animation = NewAnimated(out root);
            AnimationState run = animation["run"];
            run.wrapMode = WrapMode.Loop;
            animation.Blend("run", 1, 1);
            AnimationApiNative.Advance(animation, 0.25);
            Near(0.25f, run.weight, "a quarter of the fade");
            run.weight = 0.5f;
            Check.Equal(0.5f, run.weight, "written as given");
            AnimationApiNative.Advance(animation, 0.25);
            Near(0.75f, run.weight, "the fade goes on from the written weight");
            Object.DestroyImmediate(root);
        }

        public static void HandlersReadTheirEvent()
        {
            GameObject root;
            Animation animation = NewAnimated(out root);
            root.AddComponent(typeof(AnimationApiEventScript));
            GameObject target = new GameObject("target");
            AnimationEvent evt = new AnimationEvent();
            evt.time = 0.5f;
            evt.functionName = "Half";
            evt.stringParameter = "text";
            evt.floatParameter = 0.25f;
            evt.intParameter = 7;
            evt.objectReferenceParameter = target;
            AnimationClip clip = animation.GetClip("run");
            clip.AddEvent(evt);
            clip.wrapMode = WrapMode.Loop;
            animation.wrapMode = WrapMode.Loop;
            AnimationApiEventScript.Seen.Clear();
            animation.Play("run");
            AnimationApiNative.Advance(animation, 0.6);
            const string refused = "NivexException: AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";
            Check.Equal("0.5|Half|text|text|0.25|7|target," + refused + "," + refused + "," + refused,
                        string.Join(",", AnimationApiEventScript.Seen.ToArray()), "what the handler saw");
            Check.True(ReferenceEquals(animation["run"], AnimationApiEventScript.FiringState), "the firing state");
            AnimationEvent kept = AnimationApiEventScript.Kept;
            Check.Equal("Animation Event is out of scope",
                        Check.Throws<NullReferenceException>(() => { float t = kept.time; }, "kept event read").Message, "out of scope");
            Check.Throws<NivexException>(() => kept.time = 1, "kept event write is refused first");
            Check.Equal("Animation Event is out of scope",
                        Check.Throws<NullReferenceException>(() => clip.AddEvent(kept), "adding a cut event").Message, "AddEvent of a cut event");

            Object.DestroyImmediate(target);
            AnimationApiEventScript.Seen.Clear();
            AnimationApiNative.Advance(animation, 1.0);
            Check.True(AnimationApiEventScript.Seen.Count > 0 && AnimationApiEventScript.Seen[0].EndsWith("|null"), "a destroyed object reads null");
            Object.DestroyImmediate(root);
        }

        static void MakeAndDropEvent()
        {
            AnimationEvent evt = new AnimationEvent();
            evt.functionName = "dropped";
        }

        public static void ScriptEventsFreeTheirRecordOnce()
        {
            int before = AnimationApiNative.LiveEvents();
            MakeAndDropEvent();
            Check.Equal(before + 1, AnimationApiNative.LiveEvents(), "the record lives");
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            int after = AnimationApiNative.LiveEvents();
            Check.True(after <= before && after >= 0, "freed once by the finalizer: " + before + " then " + after);
        }

        static Animation AnimatedByDroppedObjects(out GameObject root)
        {
            root = new GameObject("root");
            GameObject arm = new GameObject("arm");
            arm.transform.parent = root.transform;
            root.AddComponent(typeof(AnimationApiEventScript));
            Animation animation = (Animation)root.AddComponent(typeof(Animation));
            animation.playAutomatically = false;
            AnimationClip clip = new AnimationClip();
            clip.SetCurve("arm", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 1, 2));
            AnimationEvent evt = new AnimationEvent();
            evt.time = 0.5f;
            evt.functionName = "Plain";
            clip.AddEvent(evt);
            animation.AddClip(clip, "run");
            return animation;
        }

        public static void ClipsKeepCopiesOfDroppedCurvesAndEvents()
        {
            GameObject root;
            Animation animation = AnimatedByDroppedObjects(out root);
            int curves = Native.LiveAnimationCurves();
            for (int i = 0; i < 3; ++i)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            Check.True(Native.LiveAnimationCurves() < curves || curves == 0, "the managed curve was collected");
            AnimationApiEventScript.Seen.Clear();
            animation.Play("run");
            AnimationApiNative.Advance(animation, 0.75);
            Near(1.5f, ArmX(root), "the copied curve plays");
            Check.Equal("plain", string.Join(",", AnimationApiEventScript.Seen.ToArray()), "the copied event fires");
            Object.DestroyImmediate(root);
        }

        public static void ClipsAtRunTime()
        {
            AnimationClip clip = new AnimationClip();
            Check.Equal(1f, clip.length, "an empty clip's range end");
            Check.Equal(60f, clip.frameRate, "frame rate");
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, 0, 3, 1));
            Check.Equal(3f, clip.length, "length is the range end");
            AnimationEvent evt = new AnimationEvent();
            evt.time = 4;
            clip.AddEvent(evt);
            clip.ClearCurves();
            Check.Equal(4f, clip.length, "ClearCurves keeps the events");

            GameObject root = new GameObject("turned");
            AnimationClip turn = new AnimationClip();
            // The second key is a quarter turn about z written as -q.
            float h = (float)Math.Sqrt(0.5);
            turn.SetCurve("", typeof(Transform), "localRotation.x", new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 0)));
            turn.SetCurve("", typeof(Transform), "localRotation.y", new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 0)));
            turn.SetCurve("", typeof(Transform), "localRotation.z", new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, -h)));
            turn.SetCurve("", typeof(Transform), "localRotation.w", new AnimationCurve(new Keyframe(0, 1), new Keyframe(1, -h)));
            turn.EnsureQuaternionContinuity();
            // Continuous keys give an eighth of a turn halfway.
            root.SampleAnimation(turn, 0.5f);
            Near(0.9239f, Math.Abs(root.transform.localRotation.w), "the short way halfway");
            Object.DestroyImmediate(root);
        }

        public static void SampleAnimationWrapsByTheClip()
        {
            GameObject root = new GameObject("root");
            GameObject arm = new GameObject("arm");
            arm.transform.parent = root.transform;
            AnimationClip clip = LinearClip();
            clip.wrapMode = WrapMode.Loop;
            root.SampleAnimation(clip, 1.5f);
            Near(1f, ArmX(root), "the pose at 0.5");
            clip.wrapMode = WrapMode.ClampForever;
            root.SampleAnimation(clip, 1.5f);
            Near(2f, ArmX(root), "clamped at the end");
            AnimationApiEventScript script = (AnimationApiEventScript)root.AddComponent(typeof(AnimationApiEventScript));
            clip.SetCurve("", typeof(AnimationApiEventScript), "glow", AnimationCurve.Linear(0, 0, 1, 1));
            clip.wrapMode = WrapMode.Loop;
            root.SampleAnimation(clip, 1.25f);
            Near(0.25f, script.glow, "a script field takes the sampled value");
            Near(0.5f, ArmX(root), "beside the transform");
            Check.Throws<NullReferenceException>(() => root.SampleAnimation(null, 0), "a null clip");
            Object.DestroyImmediate(root);
        }
    }

    // A script class that no script asset stands for.
    public class UncataloguedScript : MonoBehaviour
    {
        public float value;
    }
}
