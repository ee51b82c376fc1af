using System.Collections;
using System.Collections.Generic;
using NivexEngine;

// Plays a unit model's clips by AnimationName, one after another from a
// queue, and measures the clip that is playing.
public class AnimationController : MonoBehaviour
{
    public Animation Animation;
    public PathFollower Follower;
    public List<AnimationName> Queue = new List<AnimationName>();
    public ClipCursor Cursor;
    public int FrameRate = 15;
    public AnimationName Current = AnimationName.death;

    void Awake()
    {
        if (Animation == null)
        {
            // The model's rig is its last child whose name marks it as animated.
            Transform model = transform.Find(Children.Model);
            if (model != null)
            {
                foreach (Transform child in model)
                {
                    if (child.name.Contains(Children.Anim))
                        Animation = (Animation)child.GetComponent(typeof(Animation));
                }
            }
        }
        if (Follower == null)
            Follower = (PathFollower)GetComponent(typeof(PathFollower));
    }

    // Cancels a running queue.
    public void Play(AnimationName clip)
    {
        StopAllCoroutines();
        Queue.Clear();
        Animation.Play(clip.ToString());
    }

    public bool IsPlaying(AnimationName clip)
    {
        return Animation.IsPlaying(clip.ToString());
    }

    public bool IsAttacking()
    {
        return IsPlaying(AnimationName.attack) || IsPlaying(AnimationName.special);
    }

    // Whether one of the clips a unit moves with plays: followers move only then.
    public bool IsPlayingAnyOf3()
    {
        foreach (string clip in Animations.MovingClips)
        {
            if (Animation.IsPlaying(clip))
                return true;
        }
        return false;
    }

    public bool IsCurrentAttack()
    {
        return Current == AnimationName.attack || Current == AnimationName.special;
    }

    // Leaves the queue as it is.
    public void PlayWalk()
    {
        Animation.Play(AnimationName.walk.ToString());
    }

    // The cursor of the first enabled state, made anew when that state
    // changed; null, keeping the last cursor, when none is enabled.
    public ClipCursor CurrentCursor()
    {
        foreach (AnimationState state in Animation)
        {
            if (!state.enabled)
                continue;
            if (Cursor == null || Cursor.State.name != state.name)
                Cursor = new ClipCursor(state, FrameRate);
            return Cursor;
        }
        return null;
    }

    // 0 when no clip plays.
    public float RemainingTime()
    {
        ClipCursor cursor = CurrentCursor();
        return cursor == null ? 0f : cursor.RemainingTime();
    }

    public IEnumerator RunQueue()
    {
        while (Queue.Count > 0)
        {
            IEnumerator next = PlayAfterCurrent(Queue[0]);
            while (next.MoveNext())
                yield return next.Current;
            Queue.RemoveAt(0);
        }
    }

    // Starts the clip when the playing one ends its current loop (at once
    // when none plays).
    public IEnumerator PlayAfterCurrent(AnimationName clip)
    {
        Current = clip;
        float wait = RemainingTime();
        if (wait > 0f)
            yield return new WaitForSeconds(wait);
        Animation.Play(clip.ToString());
        if (Follower != null)
            Follower.ResetSpeed();
    }

    // The constant acceleration that covers distance in time from speed.
    public float RequiredAcceleration(float distance, float speed, float time)
    {
        return 2f * (distance - speed * time) / (time * time);
    }
}
