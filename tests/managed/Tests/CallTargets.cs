using System;
using System.Diagnostics;

namespace NivexTests
{
    // Methods the engine calls by name in the native tests.
    public class CallTarget
    {
        public static float s_LastFloat;
        public static bool s_ThroughReflection;

        public void TakeFloat(float value)
        {
            s_LastFloat = value;
            s_ThroughReflection = new StackTrace().ToString().Contains("InvokeMember");
        }

        public void TakeTwo(int a, int b)
        {
        }

        public string Echo(string text)
        {
            return text;
        }
    }

    public class ThrowingScript
    {
        public void Update()
        {
            Fail();
        }

        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        void Fail()
        {
            throw new InvalidOperationException("script failed");
        }
    }

    // Dispatch target of the call benchmark.
    public class BenchScript
    {
        public int frames;

        public void Update()
        {
            frames++;
        }

        public static void CallEmptyInternalCall(int count)
        {
            for (int i = 0; i < count; i++)
                Native.EmptyCall();
        }
    }

    // One method of each shape called through a compiled entry point, and
    // one that has none.
    public class EntryPointShapes
    {
        public int calls;
        public void Nothing() { calls++; }
        public bool Yes() { calls++; return true; }
        public bool No() { calls++; return false; }
        public object Self() { calls++; return this; }
        public bool Throws() { throw new InvalidOperationException("shape failed"); }
        public int Number() { return 7; }
        public static void Static() { }
    }
}
