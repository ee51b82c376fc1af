using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Settings of text editing shared by a skin's controls; the skin issue
    // gives it its fields.
    public sealed class GUISettings
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float Internal_GetCursorFlashSpeed();
    }
}
