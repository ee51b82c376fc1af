using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A clip of keyframed curves and events. Clips made by scripts start
    // empty; SetCurve and AddEvent copy what they are given into the clip.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationClip : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationClip();

        // The end of the clip's time range.
        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern float frameRate { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // A null curve removes the property's curve.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetCurve(string relativePath, Type type, string propertyName, AnimationCurve curve);

        public void EnsureQuaternionContinuity()
        {
            INTERNAL_CALL_EnsureQuaternionContinuity(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_EnsureQuaternionContinuity(AnimationClip self);

        // Removes every curve; the events stay.
        public void ClearCurves()
        {
            INTERNAL_CALL_ClearCurves(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_ClearCurves(AnimationClip self);

        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddEvent(AnimationEvent evt);
    }
}
