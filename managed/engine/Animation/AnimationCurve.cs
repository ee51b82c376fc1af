using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A keyframed float curve. The keys and both evaluation caches live in the
    // engine; this object owns that native curve and frees it when collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationCurve
    {
        internal IntPtr m_Ptr;

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init(Keyframe[] keys);

        // The value at time, with the curve's wrap modes outside its keys.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float Evaluate(float time);

        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        // Adds a key at time and smooths it and its neighbours; the index of
        // the new key, or -1 when a key already has that time.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int AddKey(float time, float value);

        public int AddKey(Keyframe key)
        {
            return INTERNAL_CALL_AddKey_Internal(this, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_AddKey_Internal(AnimationCurve self, ref Keyframe key);

        public int MoveKey(int index, Keyframe key)
        {
            return INTERNAL_CALL_MoveKey(this, index, ref key);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_MoveKey(AnimationCurve self, int index, ref Keyframe key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveKey(int index);

        public Keyframe this[int index]
        {
            get { return GetKey_Internal(index); }
        }

        public extern int length
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetKeys(Keyframe[] keys);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Keyframe GetKey_Internal(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Keyframe[] GetKeys();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SmoothTangents(int index, float weight);

        public static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
            Keyframe[] keys = { new Keyframe(timeStart, valueStart, 0, slope), new Keyframe(timeEnd, valueEnd, slope, 0) };
            return new AnimationCurve(keys);
        }

        public static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd)
        {
            Keyframe[] keys = { new Keyframe(timeStart, valueStart, 0, 0), new Keyframe(timeEnd, valueEnd, 0, 0) };
            return new AnimationCurve(keys);
        }

        public extern WrapMode preWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern WrapMode postWrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
