namespace NivexEngine
{
    // Text fields, text areas and password fields. A touch opens the
    // on-screen keyboard; the field takes its text back in every repaint and
    // reports a change when the keyboard is done.
    public partial class GUI
    {
        public static string TextField(Rect position, string text) { return TextField(position, text, -1, skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return TextField(position, text, maxLength, skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return TextField(position, text, -1, style); }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIControlContent content = GUIControlContent.TempText(text);
            DoTextField(position, GUIUtility.GetControlID(0, 1, position), content, false, maxLength, style, null, '\0');
            return content.text;
        }

        public static string TextField(Rect position, GUIControlContent content, int maxLength, GUIStyle style)
        {
            GUIControlContent copy = GUIControlContent.TempTextAndImage(content.text, content.image);
            DoTextField(position, GUIUtility.GetControlID(0, 1, position), copy, false, maxLength, style, null, '\0');
            return copy.text;
        }

        public static string TextArea(Rect position, string text) { return TextArea(position, text, -1, skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { return TextArea(position, text, maxLength, skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { return TextArea(position, text, -1, style); }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIControlContent content = GUIControlContent.TempText(text);
            DoTextField(position, GUIUtility.GetControlID(0, 1, position), content, true, maxLength, style, null, '\0');
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar) { return PasswordField(position, password, maskChar, -1, skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength) { return PasswordField(position, password, maskChar, maxLength, skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style) { return PasswordField(position, password, maskChar, -1, style); }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            if (password == null)
                password = "";
            GUIControlContent content = GUIControlContent.TempText(MaskPassword(password, maskChar));
            bool wasChanged = s_Changed;
            s_Changed = false;
            int id = GUIUtility.GetControlID(0, 1);
            DoTextField(position, id, content, false, maxLength, style, password, maskChar);
            string result = s_Changed ? content.text : password;
            s_Changed = s_Changed || wasChanged;
            return result;
        }

        internal static string MaskPassword(string password, char maskChar)
        {
            int type = Event.current != null ? Event.current.type : 0;
            if (password == null)
                password = "";
            if (type == 7 || type == 0)
                return new string(maskChar, password.Length);
            return password;
        }

        // The most characters of a field drawn, below the text generator's limit.
        internal const int kMaxDrawnLength = 16000;

        internal static void DoTextField(Rect position, int id, GUIControlContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText, char maskChar)
        {
            if (content.text == null)
                content.text = "";
            content.text = Cut(content.text, maxLength);
            GUIUtility.EnsureInsideGUICall();
            GUITextEditor editor = (GUITextEditor)GUIUtility.GetStateObject(typeof(GUITextEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.isPasswordField = secureText != null;
            editor.ClampPos();
            Event evt = Event.current;
            switch (evt.type)
            {
                case 0:
                    if (!position.Contains(evt.mousePosition))
                        return;
                    GUIUtility.s_HotControl = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    bool secure = secureText != null;
                    // A secure field keeps its text out of the system's
                    // dictionary: no auto-correction.
                    editor.keyboardOnScreen = iPhoneKeyboard.Open(secure ? secureText : content.text, iPhoneKeyboardType.Default,
                                                                  !secure, multiline, secure);
                    evt.Use();
                    break;
                case 7:
                    if (editor.keyboardOnScreen != null)
                    {
                        content.text = Cut(editor.keyboardOnScreen.text ?? "", maxLength);
                        if (editor.keyboardOnScreen.done)
                        {
                            editor.keyboardOnScreen = null;
                            s_Changed = true;
                        }
                    }
                    // Only what the text generator can take is drawn; the text
                    // itself stays whole.
                    int drawn = Mathf.Min(content.text.Length, kMaxDrawnLength);
                    if (secureText != null)
                        style.DrawPressable(position, GUIControlContent.TempTextAndImage(new string(maskChar, drawn), null), id, false);
                    else if (drawn < content.text.Length)
                        style.DrawPressable(position, GUIControlContent.TempTextAndImage(content.text.Substring(0, drawn), content.image), id, false);
                    else
                        style.DrawPressable(position, content, id, false);
                    break;
            }
        }

        private static string Cut(string text, int maxLength)
        {
            return maxLength >= 0 && text.Length > maxLength ? text.Substring(0, maxLength) : text;
        }
    }
}
