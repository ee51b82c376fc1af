// The game's sounds, sent boxed with the play-sound message to the object
// whose sound player plays them.
public enum SoundCue
{
    Strike = 3,
    AreaStrike = 4,
    Death = 5,
    Charge = 6,
    Button = 7,
    Advance = 10,
    Switch = 11,
    Upgrade = 12,
    Play = 13,
    Back = 14,
    WaveStart = 15,
    Highlight = 16,
    Place = 17,
    Sell = 18,
    Escape = 19,
    Won = 20,
    Lost = 21,
}
