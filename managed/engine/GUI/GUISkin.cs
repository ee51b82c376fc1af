using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The styles the controls use when a script names none, custom styles
    // reached by name, the default font and the text-editing settings.
    [Serializable]
    [SerializePrivateVariables]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUISkin : ScriptableObject
    {
        private Font m_Font;
        private GUIStyle m_Box;
        private GUIStyle m_Button;
        private GUIStyle m_Toggle;
        private GUIStyle m_Label;
        private GUIStyle m_TextField;
        private GUIStyle m_TextArea;
        private GUIStyle m_Window;
        private GUIStyle m_HorizontalSlider;
        private GUIStyle m_HorizontalSliderThumb;
        private GUIStyle m_VerticalSlider;
        private GUIStyle m_VerticalSliderThumb;
        private GUIStyle m_HorizontalScrollbar;
        private GUIStyle m_HorizontalScrollbarThumb;
        private GUIStyle m_HorizontalScrollbarLeftButton;
        private GUIStyle m_HorizontalScrollbarRightButton;
        private GUIStyle m_VerticalScrollbar;
        private GUIStyle m_VerticalScrollbarThumb;
        private GUIStyle m_VerticalScrollbarUpButton;
        private GUIStyle m_VerticalScrollbarDownButton;
        private GUIStyle m_ScrollView;
        private GUIStyle[] m_CustomStyles = new GUIStyle[1];
        private GUISettings m_Settings = new GUISettings();
        [NonSerialized] private Dictionary<string, GUIStyle> m_Styles;

        private static GUIStyle s_Error = new GUIStyle();
        internal static GUISkin current;
        internal delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate s_SkinChanged;

        public GUISkin()
        {
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                Apply();
            }
        }

        public GUIStyle box { get { return m_Box; } set { m_Box = value; Apply(); } }
        public GUIStyle label { get { return m_Label; } set { m_Label = value; Apply(); } }
        public GUIStyle textField { get { return m_TextField; } set { m_TextField = value; Apply(); } }
        public GUIStyle textArea { get { return m_TextArea; } set { m_TextArea = value; Apply(); } }
        public GUIStyle button { get { return m_Button; } set { m_Button = value; Apply(); } }
        public GUIStyle toggle { get { return m_Toggle; } set { m_Toggle = value; Apply(); } }
        public GUIStyle window { get { return m_Window; } set { m_Window = value; Apply(); } }
        public GUIStyle horizontalSlider { get { return m_HorizontalSlider; } set { m_HorizontalSlider = value; Apply(); } }
        public GUIStyle horizontalSliderThumb { get { return m_HorizontalSliderThumb; } set { m_HorizontalSliderThumb = value; Apply(); } }
        public GUIStyle verticalSlider { get { return m_VerticalSlider; } set { m_VerticalSlider = value; Apply(); } }
        public GUIStyle verticalSliderThumb { get { return m_VerticalSliderThumb; } set { m_VerticalSliderThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbar { get { return m_HorizontalScrollbar; } set { m_HorizontalScrollbar = value; Apply(); } }
        public GUIStyle horizontalScrollbarThumb { get { return m_HorizontalScrollbarThumb; } set { m_HorizontalScrollbarThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_HorizontalScrollbarLeftButton; } set { m_HorizontalScrollbarLeftButton = value; Apply(); } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_HorizontalScrollbarRightButton; } set { m_HorizontalScrollbarRightButton = value; Apply(); } }
        public GUIStyle verticalScrollbar { get { return m_VerticalScrollbar; } set { m_VerticalScrollbar = value; Apply(); } }
        public GUIStyle verticalScrollbarThumb { get { return m_VerticalScrollbarThumb; } set { m_VerticalScrollbarThumb = value; Apply(); } }
        public GUIStyle verticalScrollbarUpButton { get { return m_VerticalScrollbarUpButton; } set { m_VerticalScrollbarUpButton = value; Apply(); } }
        public GUIStyle verticalScrollbarDownButton { get { return m_VerticalScrollbarDownButton; } set { m_VerticalScrollbarDownButton = value; Apply(); } }
        public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; Apply(); } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; Apply(); } }
        public GUISettings settings { get { return m_Settings; } }

        public static GUIStyle error { get { return s_Error; } }

        internal void OnEnable()
        {
            m_Styles = null;
            BuildStyleCache();
        }

        private void Apply()
        {
            BuildStyleCache();
        }

        private static void Enter(Dictionary<string, GUIStyle> table, string key, GUIStyle style)
        {
            style.name = key;
            table[key] = style;
        }

        internal void EnsureStyleCache()
        {
            if (m_Styles == null)
                BuildStyleCache();
        }

        private void BuildStyleCache()
        {
            if (m_Box == null) m_Box = new GUIStyle();
            if (m_Button == null) m_Button = new GUIStyle();
            if (m_Toggle == null) m_Toggle = new GUIStyle();
            if (m_Label == null) m_Label = new GUIStyle();
            if (m_Window == null) m_Window = new GUIStyle();
            if (m_TextField == null) m_TextField = new GUIStyle();
            if (m_TextArea == null) m_TextArea = new GUIStyle();
            if (m_HorizontalSlider == null) m_HorizontalSlider = new GUIStyle();
            if (m_HorizontalSliderThumb == null) m_HorizontalSliderThumb = new GUIStyle();
            if (m_VerticalSlider == null) m_VerticalSlider = new GUIStyle();
            if (m_VerticalSliderThumb == null) m_VerticalSliderThumb = new GUIStyle();
            if (m_HorizontalScrollbar == null) m_HorizontalScrollbar = new GUIStyle();
            if (m_HorizontalScrollbarThumb == null) m_HorizontalScrollbarThumb = new GUIStyle();
            if (m_HorizontalScrollbarLeftButton == null) m_HorizontalScrollbarLeftButton = new GUIStyle();
            if (m_HorizontalScrollbarRightButton == null) m_HorizontalScrollbarRightButton = new GUIStyle();
            if (m_VerticalScrollbar == null) m_VerticalScrollbar = new GUIStyle();
            if (m_VerticalScrollbarThumb == null) m_VerticalScrollbarThumb = new GUIStyle();
            if (m_VerticalScrollbarUpButton == null) m_VerticalScrollbarUpButton = new GUIStyle();
            if (m_VerticalScrollbarDownButton == null) m_VerticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();
            Dictionary<string, GUIStyle> table = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            Enter(table, "box", m_Box);
            Enter(table, "button", m_Button);
            Enter(table, "toggle", m_Toggle);
            Enter(table, "label", m_Label);
            Enter(table, "window", m_Window);
            Enter(table, "textfield", m_TextField);
            Enter(table, "textarea", m_TextArea);
            Enter(table, "horizontalslider", m_HorizontalSlider);
            Enter(table, "horizontalsliderthumb", m_HorizontalSliderThumb);
            Enter(table, "verticalslider", m_VerticalSlider);
            Enter(table, "verticalsliderthumb", m_VerticalSliderThumb);
            Enter(table, "horizontalscrollbar", m_HorizontalScrollbar);
            Enter(table, "horizontalscrollbarthumb", m_HorizontalScrollbarThumb);
            Enter(table, "horizontalscrollbarleftbutton", m_HorizontalScrollbarLeftButton);
            Enter(table, "horizontalscrollbarrightbutton", m_HorizontalScrollbarRightButton);
            Enter(table, "verticalscrollbar", m_VerticalScrollbar);
            Enter(table, "verticalscrollbarthumb", m_VerticalScrollbarThumb);
            Enter(table, "verticalscrollbarupbutton", m_VerticalScrollbarUpButton);
            Enter(table, "verticalscrollbardownbutton", m_VerticalScrollbarDownButton);
            Enter(table, "scrollview", m_ScrollView);
            if (m_CustomStyles != null)
            {
                foreach (GUIStyle custom in m_CustomStyles)
                {
                    if (custom != null)
                        table[custom.name ?? ""] = custom;
                }
            }
            m_Styles = table;
            s_Error.stretchHeight = true;
            s_Error.normal.textColor = Color.red;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("A style was looked up in a skin that no longer exists");
                return null;
            }
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle style;
            return styleName != null && m_Styles.TryGetValue(styleName, out style) ? style : null;
        }

        internal GUIStyle FindStyleByName(string styleName) { return FindStyle(styleName); }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Event evt = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + (this != null ? name : "") + "' " +
                             (evt != null ? "during event type " + evt.rawType : "outside a GUI event"));
            return s_Error;
        }

        internal GUIStyle StyleByName(string styleName) { return GetStyle(styleName); }

        internal void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(m_Font);
            if (s_SkinChanged != null)
                s_SkinChanged();
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                BuildStyleCache();
            return m_Styles.Values.GetEnumerator();
        }
    }
}
