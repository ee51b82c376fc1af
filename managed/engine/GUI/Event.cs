using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A GUI event. The fields are the native event record, in its order, so
    // that the engine reads and writes them in place inside this object.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        private int m_Type;
        private Vector2 m_MousePosition;
        private Vector2 m_Delta;
        private int m_Button;
        private int m_Modifiers;
        private float m_Pressure;
        private int m_ClickCount;
        private UInt16 m_Character;
        private UInt16 m_KeyCode;
        // Owned UTF-8 text of a command event, or zero.
        private IntPtr m_CommandName;

        private static Event s_Current;
        private static Dictionary<string, int> s_KeyNames;

        public Event() {}

        public Event(Event other)
        {
            if (other == null)
                throw new NullReferenceException("Event to copy from is null");
            CopyInternal(other, this);
        }

        ~Event()
        {
            if (m_CommandName != IntPtr.Zero)
                m_CommandName = ConvertStringToCString(m_CommandName, null);
        }

        public static Event current { get { return s_Current; } set { s_Current = value; } }

        public void Use() { m_Type = 12; }

        public int rawType { get { return m_Type; } set { m_Type = value; } }

        public int type
        {
            get
            {
                if (this != s_Current)
                    return m_Type;
                if (!GUI.enabled)
                    return m_Type == 7 || m_Type == 8 || m_Type == 12 ? m_Type : 11;
                if (GUIClip.enabled)
                    return m_Type;
                return m_Type == 0 || m_Type == 1 || m_Type == 9 || m_Type == 10 ? 11 : m_Type;
            }
            set { m_Type = value; }
        }

        public int GetTypeForControl(int controlID)
        {
            int hot = GUIUtility.s_HotControl;
            if (hot == 0)
                return type;
            if (m_Type >= 0 && m_Type <= 3)
            {
                if (!GUI.enabled)
                    return 11;
                return GUIClip.enabled || controlID == hot ? m_Type : 11;
            }
            if (m_Type >= 4 && m_Type <= 6)
            {
                if (!GUI.enabled)
                    return 11;
                return GUIClip.enabled || controlID == hot || controlID == GUIUtility.s_KeyboardControl ? m_Type : 11;
            }
            return m_Type;
        }

        public bool isKey { get { int t = type; return t == 4 || t == 5; } }
        public bool isMouse { get { int t = type; return t >= 0 && t <= 3; } }

        public Vector2 mousePosition { get { return m_MousePosition; } set { m_MousePosition = value; } }
        public Vector2 delta { get { return m_Delta; } set { m_Delta = value; } }
        public int button { get { return m_Button; } set { m_Button = value; } }
        public int modifiers { get { return m_Modifiers; } set { m_Modifiers = value; } }
        public float pressure { get { return m_Pressure; } set { m_Pressure = value; } }
        public int clickCount { get { return m_ClickCount; } set { m_ClickCount = value; } }
        public char character { get { return (char)m_Character; } set { m_Character = (UInt16)value; } }
        public int keyCode { get { return (Int16)m_KeyCode; } set { m_KeyCode = (UInt16)value; } }

        public string commandName
        {
            get { return ConvertCStringToString(m_CommandName); }
            set { m_CommandName = ConvertStringToCString(m_CommandName, value); }
        }

        private bool GetBit(int bit) { return (m_Modifiers & bit) != 0; }
        private void SetBit(int bit, bool on) { m_Modifiers = on ? (m_Modifiers | bit) : (m_Modifiers & ~bit); }

        public bool shift { get { return GetBit(1); } set { SetBit(1, value); } }
        public bool control { get { return GetBit(2); } set { SetBit(2, value); } }
        public bool alt { get { return GetBit(4); } set { SetBit(4, value); } }
        public bool command { get { return GetBit(8); } set { SetBit(8, value); } }
        public bool flag32 { get { return GetBit(32); } set { SetBit(32, value); } }
        public bool flag16 { get { return GetBit(16); } set { SetBit(16, value); } }
        public bool functionKey { get { return GetBit(64); } }

        public Ray mouseRay
        {
            get { return new Ray(new Vector3(0, 1, 0), new Vector3(0, 1, 0)); }
            set {}
        }

        // Key table rows: key code, character (0 none), function bit
        // (1 set, -1 cleared, 0 unchanged), in the order of the name table.
        private static readonly int[,] s_KeyEntries = {
            {256, '0', 0}, {257, '1', 0}, {258, '2', 0}, {259, '3', 0}, {260, '4', 0},
            {261, '5', 0}, {262, '6', 0}, {263, '7', 0}, {264, '8', 0}, {265, '9', 0},
            {266, '.', 0}, {267, '/', 0}, {269, '-', 0}, {270, '+', 0}, {272, '=', 0}, {272, '=', 0},
            {271, 10, 0}, {273, 0, 1}, {274, 0, 1}, {276, 0, 1}, {275, 0, 1}, {277, 0, 1}, {278, 0, 1},
            {279, 0, 1}, {281, 0, 1}, {280, 0, 1}, {280, 0, 1}, {281, 0, 1}, {8, 0, 1}, {127, 0, 1}, {9, 0, 0},
            {282, 0, 1}, {283, 0, 1}, {284, 0, 1}, {285, 0, 1}, {286, 0, 1}, {287, 0, 1}, {288, 0, 1},
            {289, 0, 1}, {290, 0, 1}, {291, 0, 1}, {292, 0, 1}, {293, 0, 1}, {294, 0, 1}, {295, 0, 1},
            {296, 0, 1}, {27, 0, 0}, {13, 10, -1}, {32, 32, -1},
        };

        private static readonly string[] s_KeyNameWords = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "[=]", "[equals]",
            "[enter]", "up", "down", "left", "right", "insert", "home",
            "end", "page down", "page up", "pgup", "pgdown", "backspace", "delete", "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "escape", "return", "space",
        };

        public static Event FromString(string key)
        {
            Event e = new Event();
            e.m_Type = 4;
            if (string.IsNullOrEmpty(key))
                return e;
            int i = 0;
            for (; i < key.Length; i++)
            {
                char c = key[i];
                if (c == '#') e.m_Modifiers |= 1;
                else if (c == '&') e.m_Modifiers |= 4;
                else if (c == '^') e.m_Modifiers |= 2;
                else if (c == '%') e.m_Modifiers |= 8;
                else break;
            }
            string k = key.Substring(i).ToLowerInvariant();
            if (s_KeyNames == null)
            {
                Dictionary<string, int> names = new Dictionary<string, int>(49);
                for (int n = 0; n < s_KeyNameWords.Length; n++)
                    names.Add(s_KeyNameWords[n], n);
                s_KeyNames = names;
            }
            int index;
            if (s_KeyNames.TryGetValue(k, out index))
            {
                e.m_KeyCode = (UInt16)s_KeyEntries[index, 0];
                e.m_Character = (UInt16)s_KeyEntries[index, 1];
                int function = s_KeyEntries[index, 2];
                if (function > 0)
                    e.m_Modifiers |= 64;
                else if (function < 0)
                    e.m_Modifiers &= ~64;
                return e;
            }
            if (k.Length == 1)
            {
                e.m_Character = k[0];
                e.m_KeyCode = k[0];
                if (e.m_Modifiers != 0)
                    e.m_Character = 0;
                return e;
            }
            try
            {
                e.m_KeyCode = (UInt16)(int)(KeyCode)Enum.Parse(typeof(KeyCode), k, true);
            }
            catch (ArgumentException)
            {
                Debug.LogError("Unable to find key name that matches '" + k + "'");
            }
            catch (OverflowException)
            {
                Debug.LogError("Unable to find key name that matches '" + k + "'");
            }
            return e;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || m_Modifiers != other.m_Modifiers)
                return false;
            if (isKey)
                return m_KeyCode == other.m_KeyCode && m_Modifiers == other.m_Modifiers;
            if (isMouse)
                return m_MousePosition.x == other.m_MousePosition.x && m_MousePosition.y == other.m_MousePosition.y;
            return false;
        }

        public override int GetHashCode()
        {
            int h = 1;
            if (isKey)
                h = m_KeyCode;
            if (isMouse)
                h = m_MousePosition.GetHashCode();
            return (h * 37) | m_Modifiers;
        }

        private static readonly string[] s_TypeNames = {
            "mouse down", "mouse up", "mouse move", "mouse drag", "key down", "key up", "scroll wheel",
            "repaint", "layout", "positional down", "positional up", "ignore", "used",
        };

        internal static string TypeName(int t)
        {
            return t >= 0 && t < s_TypeNames.Length ? s_TypeNames[t] : "event type " + t;
        }

        private string KeyName()
        {
            int code = (Int16)m_KeyCode;
            return Enum.IsDefined(typeof(KeyCode), code) ? ((KeyCode)code).ToString() : code.ToString();
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (m_Character == 0)
                    return "Event:" + TypeName(m_Type) + " modifiers:" + m_Modifiers + " key:" + KeyName();
                return "Event:" + TypeName(m_Type) + " character:" + (int)m_Character + " modifiers:" + m_Modifiers +
                       " key:" + KeyName();
            }
            if (isMouse)
                return "Event:" + TypeName(m_Type) + " position:" + m_MousePosition + " modifiers:" + m_Modifiers;
            return TypeName(m_Type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void CopyInternal(Event source, Event destination);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern IntPtr ConvertStringToCString(IntPtr old, string text);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string ConvertCStringToString(IntPtr text);
    }
}
