using NivexEngine;

// Pauses the audio listener while the profile's sound effects are off.
public class SoundSwitch : ProfileSoundSwitch
{
    public static SoundSwitch Instance { get; set; }

    void Awake()
    {
        Instance = this;
    }

    protected override void Apply(ProgressRecord progress)
    {
        AudioListener.pause = !progress.soundEffectsOn;
    }
}
