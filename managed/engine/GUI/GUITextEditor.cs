namespace NivexEngine
{
    // The editing state of one text control, kept under its control ID: the
    // edited text (in `content`), the cursor (`pos`) and the other end of the
    // selection (`selectPos`), and what drawing and mouse placement need.
    // This file holds the moves and the edits; the operation codes, the key
    // table, the mouse and the drawing are in GUITextEditorInput.cs.
    //
    // The text fields of this platform take their text from the on-screen
    // keyboard and use only the fields, SaveBackup and ClampPos.
    public partial class GUITextEditor : IGUIFocusListener
    {
        internal iPhoneKeyboard keyboardOnScreen;
        public GUIControlContent content = new GUIControlContent();
        public GUIStyle style = GUIStyle.none;
        public string oldText;
        public int pos;
        public int selectPos;
        public int controlID;
        public Rect position;
        public bool multiline;
        // While set, the cached pixel positions are kept; the editor only
        // ever clears it.
        public bool hasHorizontalCursorPos;
        // A password field's editor never copies or cuts its text out.
        public bool isPasswordField;
        public Vector2 scrollOffset = Vector2.zero;
        public Vector2 graphicalCursorPos;
        public Vector2 graphicalSelectCursorPos;
        // Drag selection snaps to whole words, or paragraphs with
        // selectParagraphs, from dblClickInitPos.
        public bool dblClickSnap;
        public int dblClickInitPos;
        public bool selectParagraphs;
        // A word was just selected: the next keyboard selection step may swap
        // the selection's ends.
        public bool justSelected;
        // A second cursor for moving the selection by dragging; -1 when none.
        public int altCursorPosition = -1;
        public int oldPos;
        public int oldSelectPos;

        private string text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        private int length { get { return content.text != null ? content.text.Length : 0; } }

        private void ResetCursorState()
        {
            hasHorizontalCursorPos = false;
            altCursorPosition = -1;
        }

        private void LowerIndicesToLength()
        {
            int l = length;
            if (pos > l)
                pos = l;
            if (selectPos > l)
                selectPos = l;
        }

        public bool hasSelection { get { return pos != selectPos; } }

        public string SelectedText
        {
            get
            {
                LowerIndicesToLength();
                if (pos == selectPos)
                    return "";
                int from = pos < selectPos ? pos : selectPos;
                int to = pos < selectPos ? selectPos : pos;
                return text.Substring(from, to - from);
            }
        }

        public void OnFocus()
        {
            if (multiline)
                pos = selectPos = 0;
            else
                SelectAll();
        }

        public void OnLostFocus() { ResetCursorState(); }

        public void ScrollToStart() { scrollOffset = Vector2.zero; }

        public void ClampPos()
        {
            int l = length;
            pos = pos < 0 ? 0 : (pos > l ? l : pos);
            selectPos = selectPos < 0 ? 0 : (selectPos > l ? l : selectPos);
            if (altCursorPosition > l)
                altCursorPosition = l;
        }

        public void SaveBackup()
        {
            oldText = content.text;
            oldPos = pos;
            oldSelectPos = selectPos;
        }

        public void Undo()
        {
            content.text = oldText;
            pos = oldPos;
            selectPos = oldSelectPos;
        }

        // ------------------------------------------------------------------
        // Character classes and boundaries.

        private static bool IsWordCharacter(char c) { return char.IsLetterOrDigit(c) || c == '\''; }

        // 3 white space, 0 word character, 1 anything else.
        private static int ClassOf(char c)
        {
            if (char.IsWhiteSpace(c))
                return 3;
            return IsWordCharacter(c) ? 0 : 1;
        }

        private int Clamped(int i)
        {
            int l = length;
            return i < 0 ? 0 : (i > l ? l : i);
        }

        // The index of the last line break at or before i, or -1.
        private int LastBreakAtOrBefore(int i)
        {
            int l = length;
            if (i < 0 || l == 0)
                return -1;
            return text.LastIndexOf('\n', i < l ? i : l - 1);
        }

        // The index of the first line break at or after i, or -1.
        private int NextBreakFrom(int i)
        {
            return i >= length ? -1 : text.IndexOf('\n', i < 0 ? 0 : i);
        }

        private int WordStartBefore(int i)
        {
            string t = text;
            i = Clamped(i) - 1;
            while (i >= 1 && !IsWordCharacter(t[i]))
                i--;
            while (i >= 0 && IsWordCharacter(t[i]))
                i--;
            return i + 1;
        }

        private int WordEndAfter(int i)
        {
            string t = text;
            i = Clamped(i);
            while (i < t.Length && !IsWordCharacter(t[i]))
                i++;
            while (i < t.Length && IsWordCharacter(t[i]))
                i++;
            return i;
        }

        private int NextWordStart(int i)
        {
            string t = text;
            i = Clamped(i);
            if (i == t.Length)
                return i;
            char c = t[i];
            int kind = ClassOf(c);
            if (kind == 3 && (c == '\t' || c == '\n'))
                return i + 1;
            if (kind != 3)
                while (i < t.Length && ClassOf(t[i]) == kind)
                    i++;
            if (i < t.Length && t[i] == ' ')
                while (i < t.Length && char.IsWhiteSpace(t[i]))
                    i++;
            return i;
        }

        private int PreviousWordStart(int i)
        {
            string t = text;
            i = Clamped(i);
            if (i == 0)
                return 0;
            i--;
            while (i >= 1 && t[i] == ' ')
                i--;
            int kind = ClassOf(t[i]);
            if (kind != 3)
                while (i > 0 && ClassOf(t[i - 1]) == kind)
                    i--;
            return i;
        }

        // The first index of i's run of one character class (direction -1) or
        // the index after it (+1); i itself when outside the text.
        private int RunEnd(int i, int direction)
        {
            string t = text;
            if (i < 0 || i >= t.Length)
                return i;
            int kind = ClassOf(t[i]);
            if (direction < 0)
            {
                while (i > 0 && ClassOf(t[i - 1]) == kind)
                    i--;
                return i;
            }
            while (i < t.Length && ClassOf(t[i]) == kind)
                i++;
            return i;
        }

        private int SelectionStart { get { return pos < selectPos ? pos : selectPos; } }
        private int SelectionEnd { get { return pos > selectPos ? pos : selectPos; } }

        // ------------------------------------------------------------------
        // Moves: both indices end up together.

        public void MoveLeft()
        {
            if (hasSelection)
                pos = selectPos = SelectionStart;
            else
                pos = selectPos = pos - 1 < 0 ? 0 : pos - 1;
            ResetCursorState();
        }

        public void MoveRight()
        {
            if (hasSelection)
                pos = selectPos = SelectionEnd;
            else
                pos = selectPos = pos + 1 > length ? length : pos + 1;
            ResetCursorState();
        }

        public void MoveUp()
        {
            pos = selectPos = SelectionEnd;
            UpdateGraphicalCursorPos();
            graphicalCursorPos.y -= 1f;
            pos = selectPos = IndexAt(graphicalCursorPos);
            if (pos == 0)
                ResetCursorState();
        }

        public void MoveDown()
        {
            pos = selectPos = SelectionStart;
            UpdateGraphicalCursorPos();
            graphicalCursorPos.y += style.lineHeight + 5f;
            pos = selectPos = IndexAt(graphicalCursorPos);
            if (pos == length)
                ResetCursorState();
        }

        public void MoveLineStart()
        {
            pos = selectPos = LastBreakAtOrBefore(Clamped(SelectionStart) - 1) + 1;
        }

        public void MoveLineEnd()
        {
            int next = NextBreakFrom(SelectionEnd);
            pos = selectPos = next < 0 ? length : next;
        }

        public void MoveTextStart() { pos = selectPos = 0; }
        public void MoveTextEnd() { pos = selectPos = length; }

        public void MoveGraphicalLineStart() { pos = selectPos = GraphicalLineStart(SelectionStart); }
        public void MoveGraphicalLineEnd() { pos = selectPos = GraphicalLineEnd(SelectionEnd); }

        public void MoveWordLeft() { pos = selectPos = WordStartBefore(SelectionStart); }

        public void MoveWordRight()
        {
            pos = selectPos = WordEndAfter(SelectionEnd);
            ResetCursorState();
        }

        public void MoveParagraphForward()
        {
            pos = SelectionEnd;
            if (pos < length)
            {
                int next = NextBreakFrom(pos + 1);
                pos = selectPos = next < 0 ? length : next;
            }
        }

        public void MoveParagraphBackward()
        {
            int m = Clamped(SelectionStart);
            pos = selectPos = m >= 2 ? LastBreakAtOrBefore(m - 2) + 1 : 0;
        }

        public void MoveToStartOfNextWord()
        {
            ResetCursorState();
            if (hasSelection)
                MoveRight();
            else
                pos = selectPos = NextWordStart(pos);
        }

        public void MoveToEndOfPreviousWord()
        {
            ResetCursorState();
            if (hasSelection)
                MoveLeft();
            else
                pos = selectPos = PreviousWordStart(pos);
        }

        // ------------------------------------------------------------------
        // Selection: only the cursor end moves.

        public void SelectLeft()
        {
            if (justSelected && pos > selectPos)
                SwapEnds();
            justSelected = false;
            pos = pos - 1 < 0 ? 0 : pos - 1;
        }

        public void SelectRight()
        {
            if (justSelected && pos < selectPos)
                SwapEnds();
            justSelected = false;
            pos = pos + 1 > length ? length : pos + 1;
        }

        private void SwapEnds()
        {
            int t = pos;
            pos = selectPos;
            selectPos = t;
        }

        public void SelectUp()
        {
            UpdateGraphicalCursorPos();
            graphicalCursorPos.y -= 1f;
            pos = IndexAt(graphicalCursorPos);
        }

        public void SelectDown()
        {
            UpdateGraphicalCursorPos();
            graphicalCursorPos.y += style.lineHeight + 5f;
            pos = IndexAt(graphicalCursorPos);
        }

        public void SelectTextStart() { pos = 0; }
        public void SelectTextEnd() { pos = length; }

        public void ExpandSelectGraphicalLineStart()
        {
            ResetCursorState();
            if (pos < selectPos)
            {
                pos = GraphicalLineStart(pos);
            }
            else
            {
                int old = pos;
                pos = GraphicalLineStart(selectPos);
                selectPos = old;
            }
        }

        public void ExpandSelectGraphicalLineEnd()
        {
            ResetCursorState();
            if (pos > selectPos)
            {
                pos = GraphicalLineEnd(pos);
            }
            else
            {
                int old = pos;
                pos = GraphicalLineEnd(selectPos);
                selectPos = old;
            }
        }

        public void SelectGraphicalLineStart()
        {
            ResetCursorState();
            pos = GraphicalLineStart(pos);
        }

        public void SelectGraphicalLineEnd()
        {
            ResetCursorState();
            pos = GraphicalLineEnd(pos);
        }

        public void SelectWordLeft()
        {
            ResetCursorState();
            int s = selectPos;
            bool cursorAfter = s < pos;
            selectPos = pos;
            MoveWordLeft();
            if (cursorAfter && pos < s)
                pos = s;
            selectPos = s;
        }

        public void SelectWordRight()
        {
            ResetCursorState();
            int s = selectPos;
            bool cursorBefore = s > pos;
            selectPos = pos;
            MoveWordRight();
            if (cursorBefore && pos > s)
                pos = s;
            selectPos = s;
        }

        public void SelectToEndOfPreviousWord()
        {
            ResetCursorState();
            pos = PreviousWordStart(pos);
        }

        public void SelectToStartOfNextWord()
        {
            ResetCursorState();
            pos = NextWordStart(pos);
        }

        public void SelectParagraphBackward()
        {
            ResetCursorState();
            int old = Clamped(pos);
            if (old < 2)
            {
                pos = selectPos = 0;
                return;
            }
            pos = LastBreakAtOrBefore(old - 2) + 1;
            if (selectPos < old && pos < selectPos)
                pos = selectPos;
        }

        public void SelectParagraphForward()
        {
            ResetCursorState();
            int old = pos;
            if (old >= length)
                return;
            int next = NextBreakFrom(old + 1);
            pos = next < 0 ? length : next;
            if (old < selectPos && pos > selectPos)
                pos = selectPos;
        }

        public void SelectAll()
        {
            pos = 0;
            selectPos = length;
            ResetCursorState();
        }

        public void SelectNone()
        {
            selectPos = pos;
            ResetCursorState();
        }

        // ------------------------------------------------------------------
        // Edits. Each returns whether the text changed.

        public bool DeleteSelection()
        {
            LowerIndicesToLength();
            if (pos == selectPos)
                return false;
            int from = SelectionStart;
            int to = SelectionEnd;
            string t = text;
            text = t.Substring(0, from) + t.Substring(to);
            pos = selectPos = from;
            ResetCursorState();
            return true;
        }

        public void ReplaceSelection(string replacement)
        {
            DeleteSelection();
            if (replacement == null)
                replacement = "";
            pos = Clamped(pos);
            text = text.Insert(pos, replacement);
            pos = selectPos = pos + replacement.Length;
            ResetCursorState();
        }

        public void Insert(char c) { ReplaceSelection(c.ToString()); }

        public bool Delete()
        {
            if (hasSelection)
                return DeleteSelection();
            if (pos < 0 || pos >= length)
                return false;
            text = text.Remove(pos, 1);
            return true;
        }

        public bool Backspace()
        {
            if (hasSelection)
                return DeleteSelection();
            pos = Clamped(pos);
            if (pos == 0)
                return false;
            text = text.Remove(pos - 1, 1);
            pos = selectPos = pos - 1;
            ResetCursorState();
            return true;
        }

        public bool DeleteWordBack()
        {
            if (hasSelection)
                return DeleteSelection();
            pos = Clamped(pos);
            int start = PreviousWordStart(pos);
            if (start == pos)
                return false;
            text = text.Remove(start, pos - start);
            pos = selectPos = start;
            return true;
        }

        public bool DeleteWordForward()
        {
            if (hasSelection)
                return DeleteSelection();
            if (pos < 0 || pos >= length)
                return false;
            int end = NextWordStart(pos);
            if (end == pos)
                return false;
            text = text.Remove(pos, end - pos);
            return true;
        }

        // ------------------------------------------------------------------
        // The system copy buffer.

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public void Copy()
        {
            if (isPasswordField || !hasSelection)
                return;
            GUIUtility.systemCopyBuffer = SelectedText;
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        public bool CanPaste() { return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer); }
    }
}
