using NivexEngine;

// Plays the wave and goal sounds of the object it is on.
public class WaveSoundPlayer : MonoBehaviour
{
    public void PlaySound(SoundCue cue)
    {
    }
}
