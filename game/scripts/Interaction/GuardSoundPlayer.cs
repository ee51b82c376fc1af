using NivexEngine;

// A guard's own sounds: its strikes, its death and its arrival on a spot.
public class GuardSoundPlayer : SoundPlayer
{
    public AudioClip Cue3;
    public AudioClip Cue4;
    public AudioClip Cue5;
    public AudioClip Cue6;
    public AudioClip Cue17;

    protected override AudioClip ClipFor(SoundCue cue)
    {
        switch ((int)cue)
        {
        case 3: return Cue3;
        case 4: return Cue4;
        case 5: return Cue5;
        case 6: return Cue6;
        case 17: return Cue17;
        default: return null;
        }
    }
}
