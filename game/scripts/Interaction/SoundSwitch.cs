using NivexEngine;

// Pauses the audio listener while the profile's sound effects are off. The
// options and profile screens call Apply after the switch changed.
public class SoundSwitch : MonoBehaviour
{
    public static SoundSwitch Instance { get; set; }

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
        AudioListener.pause = !state.progress.soundEffectsOn;
    }
}
