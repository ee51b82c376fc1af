using System;

namespace NivexEngine
{
    // Thrown to leave a GUI pass at once; the engine ends the pass quietly.
    public sealed class GUIExitException : Exception
    {
    }

    // A per-control state object told when its control gains or loses the
    // keyboard.
    public interface IGUIFocusListener
    {
        void OnFocus();
        void OnLostFocus();
    }
}
