using NivexEngine;

// A level's sounds: fights, the build spots' menus, placing and selling
// guards, the level's end.
public class LevelSoundPlayer : SoundPlayer
{
    public AudioClip Cue3;
    public AudioClip Cue4;
    public AudioClip Cue5;
    public AudioClip Cue6;
    public AudioClip Cue17;
    public AudioClip Cue7;
    public AudioClip Cue18;
    public AudioClip Cue16;
    public AudioClip Cue20;
    public AudioClip Cue21;

    protected override AudioClip ClipFor(SoundCue cue)
    {
        switch ((int)cue)
        {
        case 3: return Cue3;
        case 4: return Cue4;
        case 5: return Cue5;
        case 6: return Cue6;
        case 17: return Cue17;
        case 7: return Cue7;
        case 18: return Cue18;
        case 16: return Cue16;
        case 20: return Cue20;
        case 21: return Cue21;
        default: return null;
        }
    }
}
