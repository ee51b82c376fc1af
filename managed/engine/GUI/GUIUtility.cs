namespace NivexEngine
{
    public class GUIUtility
    {
        // The control that has the keyboard focus (0 for none). The engine reads
        // and writes it around each GUI pass.
        private static int s_KeyboardControl;

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }
    }
}
