using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The immediate-mode GUI: the state of the pass (skin, colours, enabled and
    // changed flags, tooltips) and the controls, each a function called again
    // for every event.
    public partial class GUI
    {
        private static GUISkin s_Skin;
        private static bool s_Enabled = true;
        private static bool s_Changed;
        private static Color s_Color = Color.white;
        private static Color s_BackgroundColor = Color.white;
        private static Color s_ContentColor = Color.white;
        internal static string s_Tooltip = "";
        private static string s_MouseTooltip = "";
        private static string s_KeyboardTooltip = "";
        private static Rect s_TooltipRect;
        internal static float s_ScrollbarStepSize = 10f;
        internal static int s_FocusedWindowID = -1;

        // Control-ID hints of the control families: hashes of fixed names.
        internal static readonly int s_BoxHint = StringHash("NivexBoxControl");
        internal static readonly int s_ButtonHint = StringHash("NivexButtonControl");
        internal static readonly int s_RepeatButtonHint = StringHash("NivexRepeatButtonControl");
        internal static readonly int s_ToggleHint = StringHash("NivexToggleControl");
        internal static readonly int s_ButtonGridHint = StringHash("NivexButtonGridControl");
        internal static readonly int s_SliderHint = StringHash("NivexSliderControl");
        internal static readonly int s_ClipAreaHint = StringHash("NivexClipAreaControl");
        internal static readonly int s_ScrollViewHint = StringHash("NivexScrollViewControl");

        internal static int StringHash(string name)
        {
            int h = 0;
            unchecked
            {
                foreach (char c in name)
                    h = h * 31 + c;
            }
            return h;
        }

        // ------------------------------------------------------------------
        // State of the pass.

        public static GUISkin skin
        {
            get
            {
                GUIUtility.EnsureInsideGUICall();
                return s_Skin;
            }
            set
            {
                GUIUtility.EnsureInsideGUICall();
                if (value == null)
                    value = GUIUtility.GetDefaultSkin();
                s_Skin = value;
                if (value != null)
                    value.MakeCurrent();
            }
        }

        public static bool enabled
        {
            get { return s_Enabled; }
            set { s_Enabled = value; Internal_SetEnabled(value); }
        }

        public static bool changed { get { return s_Changed; } set { s_Changed = value; } }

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

        public static string tooltip
        {
            get
            {
                if (!string.IsNullOrEmpty(s_MouseTooltip))
                    return s_MouseTooltip;
                if (!string.IsNullOrEmpty(s_KeyboardTooltip))
                    return s_KeyboardTooltip;
                return s_Tooltip;
            }
            set { s_Tooltip = s_MouseTooltip = s_KeyboardTooltip = value; }
        }

        public static string mouseTooltip { get { return s_MouseTooltip; } }
        internal static Rect tooltipRect { get { return s_TooltipRect; } set { s_TooltipRect = value; } }

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set
            {
                Event evt = Event.current;
                GUIClip.SetMatrix(evt, evt != null ? evt.rawType : 0, value);
            }
        }

        internal static void ResetToDefaults()
        {
            s_Color = s_BackgroundColor = s_ContentColor = Color.white;
            enabled = true;
            s_KeyboardTooltip = "";
            s_MouseTooltip = "";
            UpdateColors();
        }

        public static void SetNextControlName(string name) { GUIUtility.SetNextControlName(name); }
        public static string GetNameOfFocusedControl() { return GUIUtility.GetNameOfFocusedControl(); }
        public static void FocusNamedControl(string name) { GUIUtility.FocusNamedControl(name); }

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
