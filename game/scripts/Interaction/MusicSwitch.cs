using NivexEngine;

// Mutes the music source on its object while the profile's music is off.
// The options and profile screens call Apply after the switch changed.
public class MusicSwitch : MonoBehaviour
{
    public static MusicSwitch Instance { get; set; }

    void Awake()
    {
        Instance = this;
    }

    void Start()
    {
        Apply();
    }

    public void Apply()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        AudioSource source = (AudioSource)GetComponent(Services.AudioSource);
        if (source != null)
            source.mute = !state.progress.musicOn;
    }
}
