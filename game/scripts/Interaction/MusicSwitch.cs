using NivexEngine;

// Mutes the music source on its object while the profile's music is off.
public class MusicSwitch : ProfileSoundSwitch
{
    public static MusicSwitch Instance { get; set; }

    void Awake()
    {
        Instance = this;
    }

    protected override void Apply(ProgressRecord progress)
    {
        AudioSource source = (AudioSource)GetComponent(Services.AudioSource);
        if (source != null)
            source.mute = !progress.musicOn;
    }
}
