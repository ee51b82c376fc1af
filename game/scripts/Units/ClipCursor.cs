using System.Globalization;
using NivexEngine;

// Where the clip of one animation state stands inside its current loop,
// in time and in frames.
public class ClipCursor
{
    public AnimationState State;
    public int FrameRate;

    public ClipCursor(AnimationState state, int frameRate)
    {
        State = state;
        FrameRate = frameRate;
    }

    // The position inside the current loop: 0 <= value < 1 for positive times.
    public float Fraction()
    {
        float time = State.normalizedTime;
        return time - (int)time;
    }

    public int FrameCount()
    {
        return (int)(State.length * FrameRate);
    }

    public int CurrentFrame()
    {
        float fraction = Fraction();
        int count = FrameCount();
        int frame = (int)(fraction * count);
        Debug.Log(string.Format(CultureInfo.InvariantCulture, Animations.CursorFrame, State.name, fraction, count, frame));
        return frame;
    }

    public float RemainingTime()
    {
        return (1f - Fraction()) * State.length;
    }
}
