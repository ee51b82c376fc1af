using NivexEngine;

// The strike and death sounds of a fight.
public class CombatSoundPlayer : SoundPlayer
{
    public AudioClip Cue3;
    public AudioClip Cue5;

    protected override AudioClip ClipFor(SoundCue cue)
    {
        switch ((int)cue)
        {
        case 3: return Cue3;
        case 5: return Cue5;
        default: return null;
        }
    }
}
