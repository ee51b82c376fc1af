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
}
