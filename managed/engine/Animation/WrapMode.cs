namespace NivexEngine
{
    // How clips, animation states and curves behave outside their keys.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Clamp = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }
}
