using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Settings of text editing shared by a skin's controls.
    [Serializable]
    [SerializePrivateVariables]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUISettings
    {
        private bool m_FlagA = true;
        private bool m_FlagB = true;
        private Color m_CursorColor = Color.white;
        private float m_CursorFlashSpeed = -1f;
        private Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);

        public bool flagA { get { return m_FlagA; } set { m_FlagA = value; } }
        public bool flagB { get { return m_FlagB; } set { m_FlagB = value; } }
        public Color cursorColor { get { return m_CursorColor; } set { m_CursorColor = value; } }
        public Color selectionColor { get { return m_SelectionColor; } set { m_SelectionColor = value; } }

        // A negative period means the system's.
        public float cursorFlashSpeed
        {
            get { return m_CursorFlashSpeed >= 0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed(); }
            set { m_CursorFlashSpeed = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern float Internal_GetCursorFlashSpeed();
    }
}
