using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One event of an animation clip. A script makes its own with the
    // constructor (the object owns that record and frees it when collected,
    // and AnimationClip.AddEvent copies it into the clip); the engine hands a
    // clip's own record to a handler taking an AnimationEvent, readable only
    // while the handler runs and never writable.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        internal IntPtr m_Ptr;
        // 1 when this object made its own record and frees it.
        internal int m_Source;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationEvent();

        ~AnimationEvent()
        {
            if (m_Source != 0)
                Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();

        // The same text as stringParameter.
        public extern string data
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string stringParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float floatParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int intParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Kept by instance ID: null once the object is gone.
        public extern Object objectReferenceParameter
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern string functionName
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int messageOptions
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // The state firing the event; null outside a handler.
        public extern AnimationState animationState
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
