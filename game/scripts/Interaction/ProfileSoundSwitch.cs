using NivexEngine;

// A sound setting of the profile put into effect: once as the level starts,
// and again whenever the options or profile screens changed it (they call
// Apply). Without the game's state (a test scene) nothing changes.
public abstract class ProfileSoundSwitch : MonoBehaviour
{
    void Start()
    {
        Apply();
    }

    public void Apply()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        Apply(state.progress);
    }

    protected abstract void Apply(ProgressRecord progress);
}
