using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// What coroutines yield and the handles of asynchronous work. The native
// scheduler recognises these classes by name and reads their first fields,
// so the field order is fixed.
namespace NivexEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }

    public class YieldRequest
    {
        public YieldRequest()
        {
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // A running coroutine, made by the engine only.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_NativePtr;

        private Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();
    }

    // Background work that scripts poll or yield; made by the engine only.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_NativePtr;

        internal AsyncOperation()
        {
        }

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InternalDestroy();

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
