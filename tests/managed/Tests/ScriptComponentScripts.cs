using System;
using System.Collections;
using System.Collections.Generic;
using NivexEngine;

// Scripts that the native script-component tests attach to game objects and
// drive through the player loop; every callback writes to ScriptTrace.
namespace NivexTests
{
    public static class ScriptTrace
    {
        static List<string> s_Entries = new List<string>();

        public static void Add(string entry)
        {
            s_Entries.Add(entry);
        }

        public static string Take()
        {
            string joined = string.Join(",", s_Entries.ToArray());
            s_Entries.Clear();
            return joined;
        }
    }

    public class LifeCycleScript : MonoBehaviour
    {
        void Awake() { ScriptTrace.Add("Awake"); }
        void OnEnable() { ScriptTrace.Add("OnEnable"); }
        void Start() { ScriptTrace.Add("Start"); }
        void FixedUpdate() { ScriptTrace.Add("FixedUpdate"); }
        void Update() { ScriptTrace.Add("Update"); }
        void LateUpdate() { ScriptTrace.Add("LateUpdate"); }
        void OnDisable() { ScriptTrace.Add("OnDisable"); }
        void OnDestroy() { ScriptTrace.Add("OnDestroy"); }
    }

    public class BadSignatureScript : MonoBehaviour
    {
        IEnumerator Update() { yield return null; }
        void LateUpdate(int value) { }
        void OnTriggerEnter(Transform wrongClass) { }
        void OnBecameVisible(int unexpected) { }
        void OnApplicationPause(int wrongKind) { }
        void OnTriggerExit(Collider accepted) { }
    }

    public class UpdateWithParameterScript : MonoBehaviour
    {
        void Update(int value) { }
    }

    // Its Update throws every frame; its coroutine steps through its entry points.
    public class ThrowingUpdateScript : MonoBehaviour
    {
        void Update()
        {
            ScriptTrace.Add("Update");
            throw new InvalidOperationException("update failed");
        }
    }

    public class CoroutineStartScript : MonoBehaviour
    {
        IEnumerator Start()
        {
            ScriptTrace.Add("Start0");
            yield return null;
            ScriptTrace.Add("Start1");
        }
    }

    public class MainAndStartScript : MonoBehaviour
    {
        void Main() { ScriptTrace.Add("Main"); }
        void Start() { ScriptTrace.Add("Start"); }
    }

    public class OnlyCollisionStay : MonoBehaviour
    {
        void OnCollisionStay() { }
    }

    public class GUIAndRenderObjectScript : MonoBehaviour
    {
        void OnGUI() { }
        void OnRenderObject() { }
    }

    // Logs every GUI pass it gets; uses or throws on the types it is told to.
    public class GUIEventScript : MonoBehaviour
    {
        static string s_Log = "";
        static int s_UseType = -1;
        static int s_ThrowType = -1;

        public static void Configure(int useType, int throwType) { s_UseType = useType; s_ThrowType = throwType; }
        public static string TakeLog() { string log = s_Log; s_Log = ""; return log; }
        public static void SetKeyboardControl(int control)
        {
            typeof(GUIUtility).GetField("s_KeyboardControl", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static).SetValue(null, control);
        }
        public static int KeyboardControl()
        {
            return (int)typeof(GUIUtility).GetField("s_KeyboardControl", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static).GetValue(null);
        }

        void Start() { s_Log += "Start "; }

        void OnGUI()
        {
            Event e = Event.current;
            s_Log += e.rawType + (e.rawType == 0 ? "@" + e.mousePosition.x : "") + " ";
            if (e.rawType == s_ThrowType)
                throw new System.InvalidOperationException("GUI failed");
            if (e.rawType == s_UseType)
                e.Use();
        }
    }

    public class CollisionEnterAndRender : MonoBehaviour
    {
        void OnCollisionEnter() { }
        void OnWillRenderObject() { }
    }

    public class CoroutineScript : MonoBehaviour
    {
        // Which coroutine the first Update starts.
        public static string s_Mode = "";

        public static void SetMode(string mode)
        {
            s_Mode = mode;
        }

        public static void SetOperation(AsyncOperation operation)
        {
            s_Operation = operation;
        }
        bool m_Started;
        Coroutine m_Shared;

        void FixedUpdate() { ScriptTrace.Add("FixedUpdate"); }
        void LateUpdate() { ScriptTrace.Add("LateUpdate"); }

        void Update()
        {
            ScriptTrace.Add("Update");
            if (m_Started)
                return;
            m_Started = true;
            if (s_Mode.Length != 0)
                StartCoroutine(s_Mode);
        }

        IEnumerator YieldNull()
        {
            ScriptTrace.Add("c0");
            yield return null;
            ScriptTrace.Add("c1");
        }

        IEnumerator Seconds()
        {
            ScriptTrace.Add("s0");
            yield return new WaitForSeconds(2);
            ScriptTrace.Add("s1");
        }

        IEnumerator FixedStep()
        {
            ScriptTrace.Add("f0");
            yield return new WaitForFixedUpdate();
            ScriptTrace.Add("f1");
        }

        IEnumerator EndOfFrame()
        {
            ScriptTrace.Add("e0");
            yield return new WaitForEndOfFrame();
            ScriptTrace.Add("e1");
        }

        IEnumerator Outer()
        {
            ScriptTrace.Add("outer0");
            yield return StartCoroutine(Inner());
            ScriptTrace.Add("outer1");
        }

        IEnumerator Inner()
        {
            ScriptTrace.Add("inner0");
            yield return null;
            ScriptTrace.Add("inner1");
        }

        IEnumerator TwoWaiters()
        {
            m_Shared = StartCoroutine(Inner());
            StartCoroutine(FirstWaiter());
            StartCoroutine(SecondWaiter());
            yield break;
        }

        IEnumerator FirstWaiter()
        {
            yield return m_Shared;
            ScriptTrace.Add("waiter1");
        }

        IEnumerator SecondWaiter()
        {
            yield return m_Shared;
            ScriptTrace.Add("waiter2");
        }

        IEnumerator Ticking()
        {
            while (true)
            {
                ScriptTrace.Add("tick");
                yield return null;
            }
        }

        // An asynchronous operation handed in by the test.
        public static AsyncOperation s_Operation;

        IEnumerator WaitForOperation()
        {
            ScriptTrace.Add("op0");
            yield return s_Operation;
            ScriptTrace.Add("op1");
        }

        IEnumerator WaitForOperationToo()
        {
            yield return s_Operation;
            ScriptTrace.Add("op2");
        }

        public void StartBothOperationWaiters()
        {
            StartCoroutine("WaitForOperation");
            StartCoroutine("WaitForOperationToo");
        }

        IEnumerator Finishes()
        {
            ScriptTrace.Add("once");
            yield break;
        }

        public bool FinishedCoroutineGivesNoHandle()
        {
            return StartCoroutine(Finishes()) == null;
        }
    }

    public class InvokeScript : MonoBehaviour
    {
        void A() { ScriptTrace.Add("A"); }
        void B() { ScriptTrace.Add("B"); }

        public string TryRepeatRate(float rate)
        {
            try
            {
                InvokeRepeating("A", 1, rate);
                return "accepted";
            }
            catch (NivexException e)
            {
                return e.Message;
            }
        }

        public string CancelOnlyA()
        {
            CancelInvoke();
            Invoke("A", 5);
            Invoke("B", 5);
            CancelInvoke("A");
            return IsInvoking("A") + " " + IsInvoking("B") + " " + IsInvoking();
        }
    }

    public class MessageScript : MonoBehaviour
    {
        void TakeFloat(float value) { ScriptTrace.Add("float " + value.ToString("F1")); }
        void TakeInt(int value) { ScriptTrace.Add("int " + value); }
        void NoParameters() { ScriptTrace.Add("none"); }
        void TakeString(string text) { ScriptTrace.Add("string " + text); }
        void TwoParameters(int a, int b) { }

        IEnumerator AsCoroutine()
        {
            ScriptTrace.Add("m0");
            yield return null;
            ScriptTrace.Add("m1");
        }
    }

    public class ManyCoroutinesScript : MonoBehaviour
    {
        public static int s_Count = 10000;
        bool m_Started;

        void Update()
        {
            if (!m_Started)
            {
                m_Started = true;
                for (int i = 0; i < s_Count; ++i)
                    StartCoroutine(Steps());
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        IEnumerator Steps()
        {
            yield return null;
            yield return null;
            yield return null;
        }
    }

    // The per-frame benchmark's scripts: an empty Update, and a coroutine
    // that resumes every frame.
    public class BenchUpdateScript : MonoBehaviour
    {
        void Update() { }
    }

    public class BenchCoroutineScript : MonoBehaviour
    {
        IEnumerator Start()
        {
            while (true)
                yield return null;
        }
    }
}
