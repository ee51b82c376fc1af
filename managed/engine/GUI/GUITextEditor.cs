namespace NivexEngine
{
    // The state a text entry control keeps under its control ID: its text,
    // where it is drawn, the open on-screen keyboard and the cursor. Editing
    // by key events is not part of this platform's fields.
    public class GUITextEditor : IGUIFocusListener
    {
        public GUIControlContent content = new GUIControlContent();
        public Rect position;
        public GUIStyle style = GUIStyle.none;
        public bool multiline;
        public int controlID;
        public int pos;
        public int selectPos;
        // A password field's editor never copies its text out.
        public bool isPasswordField;
        internal iPhoneKeyboard keyboardOnScreen;
        private string m_Backup = "";

        public void SaveBackup() { m_Backup = content.text; }
        public void Undo() { content.text = m_Backup; }

        public void ClampPos()
        {
            int length = content.text != null ? content.text.Length : 0;
            pos = pos < 0 ? 0 : (pos > length ? length : pos);
            selectPos = selectPos < 0 ? 0 : (selectPos > length ? length : selectPos);
        }

        public void Copy()
        {
            if (isPasswordField || pos == selectPos)
                return;
            int from = pos < selectPos ? pos : selectPos;
            int to = pos < selectPos ? selectPos : pos;
            GUIUtility.systemCopyBuffer = content.text.Substring(from, to - from);
        }

        public void OnFocus() {}
        public void OnLostFocus() {}
    }
}
