// The option argument of the engine's messages sent by name.
public static class MessageOptions
{
    public const int RequireReceiver = 0;
    public const int DontRequireReceiver = 1;
}
