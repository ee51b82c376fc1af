// The clips a unit's model plays, named as the clips are: a value's text is
// the clip name the animation component is asked for.
public enum AnimationName
{
    attack,
    death,
    idle,
    idle2,
    special,
    walk,
}
