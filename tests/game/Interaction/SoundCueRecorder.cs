using System.Collections.Generic;
using NivexEngine;

namespace NivexGameTests.Interaction
{
    // Takes the play-sound message in a sound player's place and keeps the
    // sounds asked for, in order.
    public class SoundCueRecorder : MonoBehaviour
    {
        public List<int> Cues = new List<int>();

        public void PlaySound(SoundCue cue)
        {
            Cues.Add((int)cue);
        }

        public string Heard
        {
            get { return string.Join(",", Cues.ConvertAll(c => c.ToString()).ToArray()); }
        }
    }
}
