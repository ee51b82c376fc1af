using System;
using System.Collections;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Plays animation clips on the hierarchy below its game object. States
    // are reached by name (the indexer), by index, or by enumerating the
    // component; names that match no state are logged, not raised.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Animation : Behaviour, IEnumerable
    {
        public Animation()
        {
        }

        // The default clip.
        public extern AnimationClip clip
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool playAutomatically
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern WrapMode wrapMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool animatePhysics
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool animateOnlyIfVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsPlaying(string name);

        public void Stop()
        {
            INTERNAL_CALL_Stop(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Stop(Animation self);

        public void Stop(string name)
        {
            Internal_StopByName(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_StopByName(string name);

        public void Rewind(string name)
        {
            Internal_RewindByName(name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_RewindByName(string name);

        public void Rewind()
        {
            INTERNAL_CALL_Rewind(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Rewind(Animation self);

        // Applies the enabled states at their current times once.
        public void Sample()
        {
            INTERNAL_CALL_Sample(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Sample(Animation self);

        public AnimationState this[string name]
        {
            get { return GetState(name); }
        }

        public bool Play()
        {
            return Play(0);
        }

        public bool Play(int mode)
        {
            return PlayDefaultAnimation(mode);
        }

        public bool PlayWithMode(int mode)
        {
            return PlayDefaultAnimation(mode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool PlayDefaultAnimation(int mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Play(string animation, int mode);

        public bool Play(string animation)
        {
            return Play(animation, 0);
        }

        public bool PlayWithMode(string animation, int mode)
        {
            return Play(animation, mode);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CrossFade(string animation, float fadeLength, int mode);

        public void CrossFade(string animation, float fadeLength)
        {
            CrossFade(animation, fadeLength, 0);
        }

        public void CrossFade(string animation)
        {
            CrossFade(animation, 0.3f, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Blend(string animation, float targetWeight, float fadeLength);

        public void Blend(string animation, float targetWeight)
        {
            Blend(animation, targetWeight, 0.3f);
        }

        public void Blend(string animation)
        {
            Blend(animation, 1.0f, 0.3f);
        }

        // The queued copy of the state, or null when no state has the name.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState CrossFadeQueued(string animation, float fadeLength, int queue, int mode);

        public AnimationState CrossFadeQueued(string animation, float fadeLength, int queue)
        {
            return CrossFadeQueued(animation, fadeLength, queue, 0);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength)
        {
            return CrossFadeQueued(animation, fadeLength, 0, 0);
        }

        public AnimationState CrossFadeQueued(string animation)
        {
            return CrossFadeQueued(animation, 0.3f, 0, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState PlayQueued(string animation, int queue, int mode);

        public AnimationState PlayQueued(string animation, int queue)
        {
            return PlayQueued(animation, queue, 0);
        }

        public AnimationState PlayQueued(string animation)
        {
            return PlayQueued(animation, 0, 0);
        }

        public void AddClip(AnimationClip clip, string newName)
        {
            AddClip(clip, newName, -2147483648, 2147483647);
        }

        public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
        {
            AddClip(clip, newName, firstFrame, lastFrame, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame, bool addLoopFrame);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveClip(AnimationClip clip);

        public void RemoveClip(string clipName)
        {
            RemoveClip2(clipName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void RemoveClip2(string clipName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetClipCount();

        public void SyncLayer(int layer)
        {
            INTERNAL_CALL_SyncLayer(this, layer);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SyncLayer(Animation self, int layer);

        public IEnumerator GetEnumerator()
        {
            return new AnimationStateEnumerator(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState GetState(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AnimationState GetStateAtIndex(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetStateCount();

        // The clip of the named state, or null when there is no such state.
        public AnimationClip GetClip(string name)
        {
            AnimationState state = GetState(name);
            return state != null ? state.clip : null;
        }

        // Walks the state list live: states added or removed meanwhile show.
        private sealed class AnimationStateEnumerator : IEnumerator
        {
            Animation m_Outer;
            int m_CurrentIndex = -1;

            internal AnimationStateEnumerator(Animation outer)
            {
                m_Outer = outer;
            }

            public object Current
            {
                get { return m_Outer.GetStateAtIndex(m_CurrentIndex); }
            }

            public bool MoveNext()
            {
                int count = m_Outer.GetStateCount();
                m_CurrentIndex++;
                return m_CurrentIndex < count;
            }

            public void Reset()
            {
                m_CurrentIndex = -1;
            }
        }
    }
}
