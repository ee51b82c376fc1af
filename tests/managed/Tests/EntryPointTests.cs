using System;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    public class NeedsCamera : MonoBehaviour {}

    [ComponentRequirement(typeof(Camera))]
    public class RequiresOne : MonoBehaviour {}

    public class InheritsRequirement : RequiresOne {}

    [ComponentRequirement(typeof(Camera))]
    public class TwoBelow : NeedsCamera {}

    [ComponentRequirement(typeof(Camera))]
    public class DerivedWithOwn : RequiresOne {}

    [ComponentRequirement(typeof(Camera))]
    [ComponentRequirement(typeof(Transform), typeof(Collider))]
    public class RequiresTwo : MonoBehaviour {}

    [EditorScriptMarker]
    public class EditorOnly : MonoBehaviour {}

    public class BelowEditorOnly : EditorOnly {}

    public class Invoked
    {
        public object received;
        string Take(int value) { received = value; return "instance"; }
        static string Shout(string text) { return text.ToUpper(); }
    }

    public static class EntryPointTests
    {
        static object CallEngine(string className, string method, params object[] args)
        {
            Type type = typeof(NivexEngine.Object).Assembly.GetType("NivexEngine." + className, true);
            MethodInfo info = type.GetMethod(method, BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static);
            try
            {
                return info.Invoke(null, args);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        static Type[] Required(Type klass)
        {
            return (Type[])CallEngine("AttributeHelperEngine", "GetRequiredComponents", klass);
        }

        [Test]
        public static void RequiredComponentsFollowTheClassChain()
        {
            Check.True(Required(typeof(NeedsCamera)) == null, "no requirement gives null");

            Type[] direct = Required(typeof(RequiresOne));
            Check.Equal(3, direct.Length, "one attribute below MonoBehaviour keeps its three slots");
            Check.True(direct[0] == typeof(Camera) && direct[1] == null && direct[2] == null, "slots as declared");

            Check.Equal(3, Required(typeof(InheritsRequirement)).Length, "inherited from a class directly below MonoBehaviour");

            Type[] twoBelow = Required(typeof(TwoBelow));
            Check.Equal(1, twoBelow.Length, "two levels below, only the set types");
            Check.True(twoBelow[0] == typeof(Camera), "the set type");

            Check.Equal(2, Required(typeof(DerivedWithOwn)).Length, "own and inherited requirements");
            Check.Equal(3, Required(typeof(RequiresTwo)).Length, "two attributes give their set types");
        }

        [Test]
        public static void EditorScriptMarkerIsFoundOnTheChain()
        {
            Check.True((bool)CallEngine("AttributeHelperEngine", "CheckIsEditorScript", typeof(EditorOnly)), "marked class");
            Check.True((bool)CallEngine("AttributeHelperEngine", "CheckIsEditorScript", typeof(BelowEditorOnly)), "below a marked class");
            Check.True(!(bool)CallEngine("AttributeHelperEngine", "CheckIsEditorScript", typeof(RequiresOne)), "unmarked class");
        }

        [Test]
        public static void InvokeByNameConvertsItsArgument()
        {
            Invoked target = new Invoked();
            Check.Equal("instance", (string)CallEngine("SetupCoroutine", "InvokeMember", target, "Take", 7), "instance result");
            Check.Equal(7, (int)target.received, "argument passed");
            Check.Equal("HI", (string)CallEngine("SetupCoroutine", "InvokeStatic", typeof(Invoked), "Shout", "hi"), "static result");
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        static void Thrower()
        {
            throw new InvalidOperationException("inner");
        }

        [Test]
        public static void ExceptionTextNamesTypeMessageAndInnerExceptions()
        {
            string message = null;
            string trace = null;
            object[] args = { null, null, null };
            try
            {
                throw new ArgumentException("   ");
            }
            catch (Exception e)
            {
                args[0] = e;
                CallEngine("StackTraceUtility", "ExtractStringFromExceptionInternal", args);
            }
            message = (string)args[1];
            Check.Equal("ArgumentException", message, "a blank message leaves the type name alone");

            try
            {
                try { Thrower(); }
                catch (Exception inner) { throw new NivexException("outer", inner); }
            }
            catch (Exception e)
            {
                args[0] = e;
                CallEngine("StackTraceUtility", "ExtractStringFromExceptionInternal", args);
            }
            message = (string)args[1];
            trace = (string)args[2];
            Check.Equal("InvalidOperationException: inner", message, "the innermost exception's text wins");
            Check.True(trace.Contains("Rethrow as NivexException: outer"), "inner exceptions are announced: " + trace);
            Check.True(trace.Contains("Thrower"), "the inner exception's frames are kept: " + trace);

            Check.Throws<ArgumentException>(() => CallEngine("StackTraceUtility", "ExtractStringFromExceptionInternal", new object[] { null, null, null }), "null exception");
            Check.Throws<ArgumentException>(() => CallEngine("StackTraceUtility", "ExtractStringFromExceptionInternal", new object[] { "text", null, null }), "not an exception");
        }

        [Test]
        public static void PostprocessingWritesFileAndLineAsTheLogReadsThem()
        {
            string raw =
                "  at NivexEngine.Component.Fail () [0x00001] in /abs/engine/Component.cs:12 \n" +
                "  at Game.Player.Update () [0x0000c] in Scripts/Player.cs:40 \n" +
                "  at (wrapper runtime-invoke) object.runtime_invoke_void__this__ (object,intptr,intptr,intptr) [0x00020] in <abc>:0 \n" +
                "  at Native.Frame () [0x00000] in Native.cs:1 \n";
            string processed = (string)CallEngine("StackTraceUtility", "PostprocessStacktrace", raw, true);
            Check.Equal("NivexEngine.Component.Fail ()\nGame.Player.Update () (at Scripts/Player.cs:40)\n", processed, "processed trace");

            Check.Equal("", (string)CallEngine("StackTraceUtility", "PostprocessStacktrace", null, true), "null trace");
        }

        [Test]
        public static void FormattedFramesNameTheirLocation()
        {
            string trace = StackTraceUtility.ExtractStackTrace();
            string first = trace.Split('\n')[0];
            Check.True(first.StartsWith("NivexTests.EntryPointTests:FormattedFramesNameTheirLocation()"), "frame text: " + first);
            Check.True(first.EndsWith(".cs:" + (new System.Diagnostics.StackFrame(0, true).GetFileLineNumber() - 3) + ")"), "location: " + first);
        }
    }

    public static class LogForwardingTests
    {
        static int s_Calls;
        static string s_Text;
        static LogType s_Type;

        static void Listener(string text, string stackTrace, LogType type)
        {
            s_Calls++;
            s_Text = text;
            s_Type = type;
        }

        [Test]
        public static void RegisteredCallbackReceivesEngineLogEntries()
        {
            s_Calls = 0;
            Application.RegisterLogCallback(Listener);
            Native.ReportError("forwarded error");
            Check.Equal(1, s_Calls, "one entry forwarded");
            Check.Equal("forwarded error", s_Text, "text");
            Check.Equal(LogType.Error, s_Type, "type");

            Application.RegisterLogCallback(null);
            Native.ReportError("not forwarded");
            Check.Equal(1, s_Calls, "no callback after unregistering");
        }
    }
}
