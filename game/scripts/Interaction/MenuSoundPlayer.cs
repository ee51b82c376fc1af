using NivexEngine;

// The interface's sounds: buttons, slides, switches, upgrades and the results.
public class MenuSoundPlayer : SoundPlayer
{
    public AudioClip Cue7;
    public AudioClip Cue10;
    public AudioClip Cue11;
    public AudioClip Cue12;
    public AudioClip Cue18;
    public AudioClip Cue13;
    public AudioClip Cue14;
    public AudioClip Cue20;
    public AudioClip Cue21;

    protected override AudioClip ClipFor(SoundCue cue)
    {
        switch ((int)cue)
        {
        case 7: return Cue7;
        case 10: return Cue10;
        case 11: return Cue11;
        case 12: return Cue12;
        case 18: return Cue18;
        case 13: return Cue13;
        case 14: return Cue14;
        case 20: return Cue20;
        case 21: return Cue21;
        default: return null;
        }
    }
}
