using NivexEngine;

// Plays a one-shot clip for each game sound it has one for, on its object's
// audio source, while the profile's sound effects are on. The players differ
// only in which sounds they have clips for; a clip left unset plays nothing.
public abstract class SoundPlayer : MonoBehaviour
{
    public GameObject AudioHolder;
    public bool SoundEnabled = true;

    void Start()
    {
        Source();
    }

    // The object's audio source, added on first need: a guard is told to
    // sound its arrival in the frame it is made, before its Start has run.
    AudioSource Source()
    {
        AudioSource source = (AudioSource)GetComponent(Services.AudioSource);
        if (source != null)
            return source;
        AudioHolder = gameObject;
        return (AudioSource)gameObject.AddComponent(Services.AudioSource);
    }

    // The clip this player has for the sound, or null when it has none.
    protected abstract AudioClip ClipFor(SoundCue cue);

    public void PlaySound(SoundCue cue)
    {
        PersistentGameState state = PersistentGameState.Instance;
        SoundEnabled = state == null || state.progress == null || state.progress.soundEffectsOn;
        if (!SoundEnabled)
            return;
        AudioClip clip = ClipFor(cue);
        if (clip == null)
            return;
        AudioSource source = Source();
        if (source != null)
            source.PlayOneShot(clip);
    }
}
