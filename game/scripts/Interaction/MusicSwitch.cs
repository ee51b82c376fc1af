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
        if (source == null || source.mute == !progress.musicOn)
            return;
        source.mute = !progress.musicOn;
        // The moment the music stops or starts being heard, for whoever
        // listens to the output.
        Debug.Log(source.mute ? LogLines.MusicMuted : LogLines.MusicUnmuted);
    }
}
