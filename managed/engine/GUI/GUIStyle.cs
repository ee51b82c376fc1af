using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Background and text colour of one visual state of a style.
    [Serializable]
    [SerializePrivateVariables]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyleState
    {
        private Texture2D m_Background;
        private Color m_TextColor = new Color(0f, 0f, 0f, 1f);
        [NonSerialized] internal GUIStyle m_Owner;

        public Texture2D background { get { return m_Background; } set { m_Background = value; ApplyOwner(); } }
        public Color textColor { get { return m_TextColor; } set { m_TextColor = value; ApplyOwner(); } }

        public void Assign(GUIStyleState other)
        {
            m_Background = other.m_Background;
            m_TextColor = other.m_TextColor;
            ApplyOwner();
        }

        private void ApplyOwner()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }

    // Four edge sizes: the fixed borders of a background, a padding, a margin.
    [Serializable]
    [SerializePrivateVariables]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIEdgeOffsets
    {
        private int m_Left;
        private int m_Right;
        private int m_Top;
        private int m_Bottom;
        [NonSerialized] internal GUIStyle m_Owner;

        public GUIEdgeOffsets() {}

        public GUIEdgeOffsets(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left { get { return m_Left; } set { m_Left = value; ApplyOwner(); } }
        public int right { get { return m_Right; } set { m_Right = value; ApplyOwner(); } }
        public int top { get { return m_Top; } set { m_Top = value; ApplyOwner(); } }
        public int bottom { get { return m_Bottom; } set { m_Bottom = value; ApplyOwner(); } }
        public int horizontal { get { return m_Left + m_Right; } }
        public int vertical { get { return m_Top + m_Bottom; } }

        public Rect Add(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right, rect.height + m_Top + m_Bottom);
        }

        public Rect Remove(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right, rect.height - m_Top - m_Bottom);
        }

        public void Assign(GUIEdgeOffsets other)
        {
            m_Left = other.m_Left;
            m_Right = other.m_Right;
            m_Top = other.m_Top;
            m_Bottom = other.m_Bottom;
            ApplyOwner();
        }

        public override string ToString()
        {
            return "GUIEdgeOffsets (left:" + m_Left + " right:" + m_Right + " top:" + m_Top + " bottom:" + m_Bottom + ")";
        }

        private void ApplyOwner()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }

    // What the native drawing calls get by reference, in this order.
    [StructLayout(LayoutKind.Sequential)]
    internal struct GUIStyleDrawArguments
    {
        public string text;
        public Texture image;
        public IntPtr style;
        public Rect position;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GUIStyleSelectionArguments
    {
        public IntPtr style;
        public string text;
        public Texture image;
        public Rect position;
        public int firstSelected;
        public int lastSelected;
        public Color cursorColor;
        public Color selectionColor;
    }

    // A control's look: eight visual states, edge offsets, font, alignment,
    // wrapping, clipping, image placement, offsets and fixed size. It owns a
    // native record that mirrors its values after every change.
    [Serializable]
    [SerializePrivateVariables]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
        [NonSerialized] internal IntPtr m_Ptr;
        private string m_Name = "";
        private GUIStyleState m_Normal = new GUIStyleState();
        private GUIStyleState m_Hover = new GUIStyleState();
        private GUIStyleState m_Active = new GUIStyleState();
        private GUIStyleState m_Focused = new GUIStyleState();
        private GUIStyleState m_OnNormal = new GUIStyleState();
        private GUIStyleState m_OnHover = new GUIStyleState();
        private GUIStyleState m_OnActive = new GUIStyleState();
        private GUIStyleState m_OnFocused = new GUIStyleState();
        private GUIEdgeOffsets m_Border = new GUIEdgeOffsets();
        private GUIEdgeOffsets m_Padding = new GUIEdgeOffsets();
        private GUIEdgeOffsets m_Margin = new GUIEdgeOffsets();
        private GUIEdgeOffsets m_Overflow = new GUIEdgeOffsets();
        private Font m_Font;
        private int m_ImagePosition;
        private int m_Alignment;
        private bool m_WordWrap;
        private int m_Clipping = 1;
        private Vector2 m_ContentOffset = Vector2.zero;
        private Vector2 m_ClipOffset = Vector2.zero;
        private float m_FixedWidth;
        private float m_FixedHeight;
        private int m_FontSize;
        private int m_FontStyle;
        private bool m_StretchWidth = true;
        private bool m_StretchHeight;

        internal static bool s_ShowKeyboardFocus = true;
        private static GUIStyle s_None;

        public static GUIStyle none
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        public GUIStyle()
        {
            Init();
            SetOwners();
            Apply();
        }

        public GUIStyle(GUIStyle other)
        {
            Init();
            normal = other.normal;
            hover = other.hover;
            active = other.active;
            focused = other.focused;
            onNormal = other.onNormal;
            onHover = other.onHover;
            onActive = other.onActive;
            onFocused = other.onFocused;
            border = other.border;
            padding = other.padding;
            margin = other.margin;
            overflow = other.overflow;
            m_Font = other.m_Font;
            m_ImagePosition = other.m_ImagePosition;
            m_Alignment = other.m_Alignment;
            m_WordWrap = other.m_WordWrap;
            m_Clipping = other.m_Clipping;
            m_ContentOffset = other.m_ContentOffset;
            m_ClipOffset = other.m_ClipOffset;
            m_FixedWidth = other.m_FixedWidth;
            m_FixedHeight = other.m_FixedHeight;
            m_FontSize = other.m_FontSize;
            m_FontStyle = other.m_FontStyle;
            m_StretchWidth = other.m_StretchWidth;
            m_StretchHeight = other.m_StretchHeight;
            m_Name = other.m_Name;
            SetOwners();
            Apply();
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        private void SetOwners()
        {
            m_Normal.m_Owner = this; m_Hover.m_Owner = this; m_Active.m_Owner = this; m_Focused.m_Owner = this;
            m_OnNormal.m_Owner = this; m_OnHover.m_Owner = this; m_OnActive.m_Owner = this; m_OnFocused.m_Owner = this;
            m_Border.m_Owner = this; m_Padding.m_Owner = this; m_Margin.m_Owner = this; m_Overflow.m_Owner = this;
        }

        // Pushes every value into the native record.
        public void Apply()
        {
            Internal_ApplyToCache(this);
        }

        public string name { get { return m_Name; } set { m_Name = value; } }
        public GUIStyleState normal { get { return m_Normal; } set { m_Normal.Assign(value); } }
        public GUIStyleState hover { get { return m_Hover; } set { m_Hover.Assign(value); } }
        public GUIStyleState active { get { return m_Active; } set { m_Active.Assign(value); } }
        public GUIStyleState onNormal { get { return m_OnNormal; } set { m_OnNormal.Assign(value); } }
        public GUIStyleState onHover { get { return m_OnHover; } set { m_OnHover.Assign(value); } }
        public GUIStyleState onActive { get { return m_OnActive; } set { m_OnActive.Assign(value); } }
        public GUIStyleState focused { get { return m_Focused; } set { m_Focused.Assign(value); } }
        public GUIStyleState onFocused { get { return m_OnFocused; } set { m_OnFocused.Assign(value); } }
        public GUIEdgeOffsets border { get { return m_Border; } set { m_Border.Assign(value); } }
        public GUIEdgeOffsets margin { get { return m_Margin; } set { m_Margin.Assign(value); } }
        public GUIEdgeOffsets padding { get { return m_Padding; } set { m_Padding.Assign(value); } }
        public GUIEdgeOffsets overflow { get { return m_Overflow; } set { m_Overflow.Assign(value); } }
        public Font font { get { return m_Font; } set { m_Font = value; Apply(); } }
        public int imagePosition { get { return m_ImagePosition; } set { m_ImagePosition = value; Apply(); } }
        public int alignment { get { return m_Alignment; } set { m_Alignment = value; Apply(); } }
        public bool wordWrap { get { return m_WordWrap; } set { m_WordWrap = value; Apply(); } }
        public int clipping { get { return m_Clipping; } set { m_Clipping = value; Apply(); } }
        public Vector2 contentOffset { get { return m_ContentOffset; } set { m_ContentOffset = value; Apply(); } }
        public Vector2 clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
        internal Vector2 Internal_clipOffset { get { return m_ClipOffset; } set { m_ClipOffset = value; Apply(); } }
        public float fixedWidth { get { return m_FixedWidth; } set { m_FixedWidth = value; Apply(); } }
        public int fontSize { get { return m_FontSize; } set { m_FontSize = value; Apply(); } }
        public int fontStyle { get { return m_FontStyle; } set { m_FontStyle = value; Apply(); } }
        public float fixedHeight { get { return m_FixedHeight; } set { m_FixedHeight = value; Apply(); } }
        public bool stretchWidth { get { return m_StretchWidth; } set { m_StretchWidth = value; Apply(); } }
        public bool stretchHeight { get { return m_StretchHeight; } set { m_StretchHeight = value; Apply(); } }

        public float lineHeight
        {
            get
            {
                float height = Internal_GetLineHeight(m_Ptr);
                GC.KeepAlive(this);
                return (float)Math.Round(height, MidpointRounding.ToEven);
            }
        }

        public bool isHeightDependantOnWidth { get { return m_FixedHeight == 0f && m_WordWrap && m_ImagePosition != 2; } }

        // Drawing with explicit flags, in any event.
        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, text, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, null, image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, text, image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIControlContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIControlContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // Drawing for a control: hover and active follow the mouse, the hot
        // control and the enabled flags; the mouse over a drawn control counts
        // as used.
        public void Draw(Rect position, GUIControlContent content, int controlID, bool on)
        {
            Event evt = Event.current;
            Vector2 mouse = evt != null ? evt.mousePosition : new Vector2(float.NaN, float.NaN);
            bool contains = position.Contains(mouse);
            bool mouseInside = contains && GUIClip.enabled;
            int hot = GUIUtility.s_HotControl;
            bool isHover = mouseInside && (hot == controlID || hot == 0);
            if (mouseInside)
                GUIUtility.mouseUsed = true;
            bool isActive = hot == controlID && GUI.enabled && contains;
            bool hasKeyboardFocus = GUIUtility.s_KeyboardControl == controlID && GUI.enabled && s_ShowKeyboardFocus;
            DrawWith(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        // A control that takes presses draws its face here: the repaint log
        // marks the draw pressable.
        internal void DrawPressable(Rect position, GUIControlContent content, int controlID, bool on)
        {
            GUIRepaintLog.s_DrawsPressable = true;
            try
            {
                Draw(position, content, controlID, on);
            }
            finally
            {
                GUIRepaintLog.s_DrawsPressable = false;
            }
        }

        private void DrawWith(Rect position, string text, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            GUIStyleDrawArguments arguments = new GUIStyleDrawArguments();
            arguments.text = text;
            arguments.image = image;
            arguments.style = m_Ptr;
            arguments.position = position;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
            if (GUIRepaintLog.recording)
                GUIRepaintLog.AddStyleDraw(position, text, image, this, m_Ptr);
            // The record carries only the native pointer: the finalizer must not
            // free it while the call runs.
            GC.KeepAlive(this);
        }

        public void DrawWithTextSelection(Rect position, string text, int firstSelected, int lastSelected,
                                          Color cursorColor, Color selectionColor, bool isHover, bool isActive,
                                          bool hasKeyboardFocus, bool drawAsComposition)
        {
            GUIStyleSelectionArguments arguments = new GUIStyleSelectionArguments();
            arguments.style = m_Ptr;
            arguments.text = text;
            arguments.position = position;
            arguments.firstSelected = firstSelected;
            arguments.lastSelected = lastSelected;
            arguments.cursorColor = cursorColor;
            arguments.selectionColor = selectionColor;
            Internal_DrawWithTextSelection(ref arguments, isHover, isActive, false, hasKeyboardFocus, drawAsComposition);
            GC.KeepAlive(this);
        }

        public void DrawCursor(Rect position, string text, int cursorIndex, Color color)
        {
            Apply();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, text, null, cursorIndex, ref color);
            GC.KeepAlive(this);
        }

        public Vector2 GetCursorPixelPosition(Rect position, string text, int cursorStringIndex)
        {
            Apply();
            Vector2 value;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, text, null, cursorStringIndex, out value);
            GC.KeepAlive(this);
            return value;
        }

        public int GetCursorStringIndex(Rect position, string text, Vector2 cursorPixelPosition)
        {
            Apply();
            int index = INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, text, null, ref cursorPixelPosition);
            GC.KeepAlive(this);
            return index;
        }

        public Vector2 CalcSize(string text, Texture image)
        {
            Vector2 value;
            Internal_CalcSize(m_Ptr, text, image, out value);
            GC.KeepAlive(this);
            return value;
        }

        public Vector2 CalcSize(GUIControlContent content)
        {
            Vector2 value = CalcSize(content.text, content.image);
            return value;
        }

        public float CalcHeight(GUIControlContent content, float width)
        {
            return CalcHeight(content.text, content.image, width);
        }

        // A style by name from the current skin.
        public static implicit operator GUIStyle(string str)
        {
            if (GUISkin.current == null)
            {
                Debug.LogError("A style cannot be found by name while no skin is current");
                return GUISkin.error;
            }
            return GUISkin.current.GetStyle(str);
        }

        // The text cursor, in repaint only: visible in the first half of each
        // flash period counted from the native side's flash offset.
        public void DrawCursor(Rect position, GUIControlContent content, int controlID, int characterIndex)
        {
            Event evt = Event.current;
            if (evt == null || evt.type != 7)
                return;
            Apply();
            Color cursor = CursorColor();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content.text, content.image, characterIndex, ref cursor);
            GC.KeepAlive(this);
        }

        private static Color CursorColor()
        {
            GUISkin skin = GUISkin.current;
            if (skin == null)
                return new Color(0f, 0f, 0f, 0f);
            GUISettings settings = skin.settings;
            double speed = settings.cursorFlashSpeed;
            if (speed == 0.0)
                return settings.cursorColor;
            double phase = ((double)Time.realtimeSinceStartup - Internal_GetCursorFlashOffset()) % speed / speed;
            return phase < 0.5 ? settings.cursorColor : new Color(0f, 0f, 0f, 0f);
        }

        public void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int firstSelected, int lastSelected)
        {
            DrawWithTextSelection(position, content, controlID, firstSelected, lastSelected, false);
        }

        public void DrawWithTextSelection(Rect position, GUIControlContent content, int controlID, int firstSelected, int lastSelected,
                                          bool drawSelectionAsComposition)
        {
            GUIStyleSelectionArguments arguments = new GUIStyleSelectionArguments();
            arguments.style = m_Ptr;
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.position = position;
            arguments.firstSelected = firstSelected;
            arguments.lastSelected = lastSelected;
            arguments.cursorColor = CursorColor();
            arguments.selectionColor = GUISkin.current != null ? GUISkin.current.settings.selectionColor : new Color(0.5f, 0.5f, 1f, 1f);
            Event evt = Event.current;
            bool hover = evt != null && position.Contains(evt.mousePosition);
            bool focus = GUIUtility.s_KeyboardControl == controlID && s_ShowKeyboardFocus;
            Internal_DrawWithTextSelection(ref arguments, hover, GUIUtility.s_HotControl == controlID, false, focus, drawSelectionAsComposition);
            GC.KeepAlive(this);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIControlContent content, int cursorStringIndex)
        {
            Apply();
            Vector2 value;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.text, content.image, cursorStringIndex, out value);
            GC.KeepAlive(this);
            return value;
        }

        public int GetCursorStringIndex(Rect position, GUIControlContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            int index = INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.text, content.image, ref cursorPixelPosition);
            GC.KeepAlive(this);
            return index;
        }

        public void CalcMinMaxWidth(GUIControlContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
            GC.KeepAlive(this);
        }

        public Vector2 CalcScreenSize(Vector2 contentSize)
        {
            return new Vector2(
                m_FixedWidth != 0f ? m_FixedWidth : Mathf.Ceil(contentSize.x + m_Padding.left + m_Padding.right),
                m_FixedHeight != 0f ? m_FixedHeight : Mathf.Ceil(contentSize.y + m_Padding.top + m_Padding.bottom));
        }

        public float CalcHeight(string text, Texture image, float width)
        {
            float height = Internal_CalcHeight(m_Ptr, text, image, width);
            GC.KeepAlive(this);
            return height;
        }

        public void CalcMinMaxWidth(string text, Texture image, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, text, image, out minWidth, out maxWidth);
            GC.KeepAlive(this);
        }

        internal static float GetCursorFlashOffset() { return Internal_GetCursorFlashOffset(); }

        public override string ToString()
        {
            return "GUIStyle '" + m_Name + "'";
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_ApplyToCache(GUIStyle style);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_Draw(ref GUIStyleDrawArguments arguments, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_DrawWithTextSelection(ref GUIStyleSelectionArguments arguments, bool isHover, bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr target, ref Rect position, string text, Texture image, int pos, ref Color cursorColor);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr target, ref Rect position, string text, Texture image, int cursorStringIndex, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr target, ref Rect position, string text, Texture image, ref Vector2 cursorPixelPosition);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_CalcSize(IntPtr target, string text, Texture image, out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern float Internal_CalcHeight(IntPtr target, string text, Texture image, float width);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_CalcMinMaxWidth(IntPtr target, string text, Texture image, out float minWidth, out float maxWidth);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern float Internal_GetLineHeight(IntPtr target);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern float Internal_GetCursorFlashOffset();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDefaultFont(Font font);
    }
}
