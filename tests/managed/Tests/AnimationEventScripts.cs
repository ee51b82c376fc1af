using System;
using System.Collections;
using NivexEngine;

// Scripts that the native animation tests animate and call by clip events;
// every handler writes to ScriptTrace.
namespace NivexTests
{
    public class AnimationEventScript : MonoBehaviour
    {
        public float glow;
        public int untouched;

        void OnNone() { ScriptTrace.Add("OnNone " + name); }
        void OnFloat(float value) { ScriptTrace.Add("OnFloat " + value.ToString("0.###")); }
        void OnInt(int value) { ScriptTrace.Add("OnInt " + value); }
        void OnString(string value) { ScriptTrace.Add("OnString " + value); }
        void OnEnum(WrapMode value) { ScriptTrace.Add("OnEnum " + value); }
        void OnObject(NivexEngine.Object value) { ScriptTrace.Add("OnObject " + (value == null ? "null" : value.name)); }
        void OnEvent(AnimationEvent value) { ScriptTrace.Add("OnEvent " + (value != null)); }
        void OnBool(bool value) { ScriptTrace.Add("OnBool"); }
        void OnTwo(int a, int b) { ScriptTrace.Add("OnTwo"); }
        void OnThrow() { throw new InvalidOperationException("event failed"); }
        void OnDeactivate() { ScriptTrace.Add("OnDeactivate"); gameObject.active = false; }
        void OnDestroyNow() { ScriptTrace.Add("OnDestroyNow"); DestroyImmediate(gameObject); }
        void OnDestroyLater() { ScriptTrace.Add("OnDestroyLater"); Destroy(gameObject); }
        void OnDestroyAnimationNow()
        {
            ScriptTrace.Add("OnDestroyAnimationNow " + (GetComponent("Animation") != null));
            DestroyImmediate(GetComponent("Animation"));
        }

        IEnumerator OnRoutine()
        {
            ScriptTrace.Add("routine start");
            yield return null;
            ScriptTrace.Add("routine resumed");
        }
    }

    public class SecondEventScript : MonoBehaviour
    {
        void OnNone() { ScriptTrace.Add("second OnNone"); }
    }
}
