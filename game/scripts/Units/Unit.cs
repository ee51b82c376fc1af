using NivexEngine;

// A figure of the level, walker or guard: what it aims at and how fast it
// moves. Its follower takes Speed as its top speed each frame.
public class Unit : MonoBehaviour
{
    public Unit Target;
    public float Speed = 10f;
}
