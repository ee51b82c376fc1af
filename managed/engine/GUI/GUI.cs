using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The immediate-mode GUI's global drawing state. The controls arrive with
    // the GUI controls.
    public class GUI
    {
        private static bool s_Enabled = true;
        private static Color s_Color = Color.white;
        private static Color s_BackgroundColor = Color.white;
        private static Color s_ContentColor = Color.white;

        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; Internal_SetEnabled(value); }
        }

        public static Color color
        {
            get { return s_Color; }
            set { s_Color = value; UpdateColors(); }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set { s_BackgroundColor = value; UpdateColors(); }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set { s_ContentColor = value; UpdateColors(); }
        }

        private static void UpdateColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        public static extern int depth { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        internal static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_SetEnabled(bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor, ref Color contentColor);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InitializeGUIClipTexture();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InternalRepaintEditorWindow();
    }
}
