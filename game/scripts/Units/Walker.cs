using NivexEngine;

// The walker of the game's waves.
public class Walker : WalkerController
{
    void Start()
    {
        State = Walking;
    }

    void Update()
    {
        if (State == Idle)
            State = Walking;
        else if (State == Fighting && !Follower.Moving && Unit.Target != null)
            Follower.Face(Unit.Target);
    }
}
