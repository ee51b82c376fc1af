using NivexEngine;

// The wave logic's sounds: a wave starting and a walker escaping.
public class WaveSoundPlayer : SoundPlayer
{
    public AudioClip Cue15;
    public AudioClip Cue19;

    protected override AudioClip ClipFor(SoundCue cue)
    {
        switch ((int)cue)
        {
        case 15: return Cue15;
        case 19: return Cue19;
        default: return null;
        }
    }
}
