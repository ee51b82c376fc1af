using System.Collections.Generic;

namespace NivexEngine
{
    // The text editor's operation codes, its key table, mouse placement and
    // the drawing of a focused control's text with cursor and selection.
    public partial class GUITextEditor
    {
        // ------------------------------------------------------------------
        // Operation codes.

        // Runs the editing operation of a code; true only when a deletion,
        // cut or paste changed the text.
        public bool PerformOperation(int operation)
        {
            switch (operation)
            {
                case 0: MoveLeft(); break;
                case 1: MoveRight(); break;
                case 2: MoveUp(); break;
                case 3: MoveDown(); break;
                case 4: MoveLineStart(); break;
                case 5: MoveLineEnd(); break;
                case 6: MoveTextStart(); break;
                case 7: MoveTextEnd(); break;
                case 10: MoveGraphicalLineStart(); break;
                case 11: MoveGraphicalLineEnd(); break;
                case 12: MoveWordLeft(); break;
                case 13: MoveWordRight(); break;
                case 14: MoveParagraphForward(); break;
                case 15: MoveParagraphBackward(); break;
                case 16: MoveToStartOfNextWord(); break;
                case 17: MoveToEndOfPreviousWord(); break;
                case 18: SelectLeft(); break;
                case 19: SelectRight(); break;
                case 20: SelectUp(); break;
                case 21: SelectDown(); break;
                case 22: SelectTextStart(); break;
                case 23: SelectTextEnd(); break;
                case 26: ExpandSelectGraphicalLineStart(); break;
                case 27: ExpandSelectGraphicalLineEnd(); break;
                case 28: SelectGraphicalLineStart(); break;
                case 29: SelectGraphicalLineEnd(); break;
                case 30: SelectWordLeft(); break;
                case 31: SelectWordRight(); break;
                case 32: SelectToEndOfPreviousWord(); break;
                case 33: SelectToStartOfNextWord(); break;
                case 34: SelectParagraphBackward(); break;
                case 35: SelectParagraphForward(); break;
                case 36: return Delete();
                case 37: return Backspace();
                case 38: return DeleteWordBack();
                case 39: return DeleteWordForward();
                case 40: return Cut();
                case 41: Copy(); break;
                case 42: return Paste();
                case 43: SelectAll(); break;
                case 44: SelectNone(); break;
                default:
                    Debug.LogError("The text editor has no operation for code " + operation);
                    break;
            }
            return false;
        }

        // ------------------------------------------------------------------
        // Key table.

        // The key descriptions, numbered from 1, in the syntax of
        // Event.FromString: '#' shift, '^' control, '&' alt, '%' command
        // before a key name.
        private static readonly string[] s_KeyDescriptions = {
            null,
            "left", "right", "up", "down", "#left", "#right", "#up", "#down",        // K1-K8
            "delete", "backspace", "#backspace",                                    // K9-K11
            "%left", "%right", "&left", "&right", "&up", "&down",                   // K12-K17
            "^left", "^right", "^up", "^down", "#home", "#end",                     // K18-K23
            "^#left", "^#right", "^#up", "^#down",                                  // K24-K27
            "&#left", "&#right", "&#up", "&#down",                                  // K28-K31
            "%#left", "%#right", "%#up", "%#down",                                  // K32-K35
            "%a", "%x", "%c", "%v", "^d", "^h", "^b", "^f", "^a", "^e",             // K36-K45
            "&delete", "&backspace", "home", "end", "%up", "%down",                 // K46-K51
            "^delete", "^backspace", "^x", "^c", "^v", "#delete", "^insert", "#insert", // K52-K59
        };

        // Pairs of key number and operation code. The first and the last group
        // hold on every platform; the middle one (command-key shortcuts) not
        // on platforms 2, 5 and 7. Later entries replace earlier ones.
        private static readonly int[] s_AlwaysFirst = {
            1, 0, 2, 1, 3, 2, 4, 3, 5, 18, 6, 19, 7, 20, 8, 21, 9, 36, 10, 37, 11, 37,
        };

        private static readonly int[] s_CommandKeyPlatforms = {
            12, 10, 13, 11, 14, 12, 15, 13, 16, 15, 17, 14, 18, 10, 19, 11, 20, 6, 21, 7,
            22, 22, 23, 23, 24, 26, 25, 27, 26, 34, 27, 35, 28, 30, 29, 31, 30, 34, 31, 35,
            32, 26, 33, 27, 34, 22, 35, 23, 36, 43, 37, 40, 38, 41, 39, 42, 40, 36, 41, 37,
            42, 0, 43, 1, 44, 4, 45, 5, 46, 39, 47, 38,
        };

        private static readonly int[] s_AlwaysLast = {
            48, 10, 49, 11, 18, 12, 19, 13, 20, 15, 21, 14, 12, 17, 13, 16, 50, 15, 51, 14,
            24, 32, 25, 33, 26, 34, 27, 35, 22, 28, 23, 29, 52, 39, 53, 38, 44, 43,
            54, 40, 55, 41, 56, 42, 57, 40, 58, 41, 59, 42,
        };

        // Built on first use and shared by every editor for the rest of the run.
        private static Dictionary<Event, int> s_Keyactions;

        internal static string KeyDescription(int number) { return s_KeyDescriptions[number]; }

        internal static Dictionary<Event, int> BuildKeyActions(int platform)
        {
            Dictionary<Event, int> actions = new Dictionary<Event, int>();
            AddKeyActions(actions, s_AlwaysFirst);
            if (platform != 2 && platform != 5 && platform != 7)
                AddKeyActions(actions, s_CommandKeyPlatforms);
            AddKeyActions(actions, s_AlwaysLast);
            return actions;
        }

        private static void AddKeyActions(Dictionary<Event, int> actions, int[] pairs)
        {
            for (int i = 0; i < pairs.Length; i += 2)
                actions[Event.FromString(s_KeyDescriptions[pairs[i]])] = pairs[i + 1];
        }

        private static void InitKeyActions()
        {
            if (s_Keyactions == null)
                s_Keyactions = BuildKeyActions((int)Application.platform);
        }

        // Looks the key event up with its bit 32 cleared (so that flag never
        // keeps a shortcut from matching) and runs the operation found.
        public bool HandleKeyEvent(Event e)
        {
            InitKeyActions();
            int modifiers = e.modifiers;
            e.modifiers = modifiers & ~32;
            int operation;
            bool found = s_Keyactions.TryGetValue(e, out operation);
            e.modifiers = modifiers;
            if (!found)
                return false;
            PerformOperation(operation);
            return true;
        }

        // ------------------------------------------------------------------
        // Pixel queries through the style.

        private int IndexAt(Vector2 point) { return style.GetCursorStringIndex(position, content, point); }

        private int GraphicalLineStart(int i)
        {
            Vector2 at = style.GetCursorPixelPosition(position, content, i);
            return IndexAt(new Vector2(0f, at.y));
        }

        private int GraphicalLineEnd(int i)
        {
            Vector2 at = style.GetCursorPixelPosition(position, content, i);
            return IndexAt(new Vector2(at.x + 5000f, at.y));
        }

        public void UpdateGraphicalCursorPos()
        {
            if (hasHorizontalCursorPos)
                return;
            graphicalCursorPos = style.GetCursorPixelPosition(position, content, pos);
            graphicalSelectCursorPos = style.GetCursorPixelPosition(position, content, selectPos);
        }

        // ------------------------------------------------------------------
        // Mouse placement and drag selection.

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            selectPos = IndexAt(cursorPosition + scrollOffset);
            Event evt = Event.current;
            if (evt == null || !evt.shift)
                pos = selectPos;
            ClampPos();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            altCursorPosition = IndexAt(cursorPosition + scrollOffset);
            ClampPos();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            int i = IndexAt(cursorPosition + scrollOffset);
            return i > SelectionStart && i < SelectionEnd;
        }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            int i = IndexAt(cursorPosition + scrollOffset);
            int l = length;
            if (!dblClickSnap)
            {
                pos = i;
            }
            else if (!selectParagraphs)
            {
                if (i < dblClickInitPos)
                {
                    pos = RunEnd(i, -1);
                    selectPos = RunEnd(dblClickInitPos, 1);
                }
                else
                {
                    if (i >= l)
                        i = l - 1;
                    pos = RunEnd(i, 1);
                    selectPos = RunEnd(dblClickInitPos - 1, -1);
                }
            }
            else if (i < dblClickInitPos)
            {
                pos = i < 1 ? 0 : LastBreakAtOrBefore(i - 2) + 1;
                // Without a line break before it, the selection ends where the
                // first paragraph selected ended.
                int lineBreak = LastBreakAtOrBefore(dblClickInitPos);
                selectPos = lineBreak < 0 ? dblClickInitPos : lineBreak;
            }
            else
            {
                int next = i < l ? NextBreakFrom(i + 1) : -1;
                pos = next < 0 ? l : next + 1;
                selectPos = LastBreakAtOrBefore(dblClickInitPos - 2) + 1;
            }
            ClampPos();
        }

        public void SetDblClickSnap(bool snap)
        {
            dblClickSnap = snap;
            dblClickInitPos = pos;
        }

        public void SetSelectParagraphs(bool paragraphs) { selectParagraphs = paragraphs; }

        public void SelectCurrentWord()
        {
            ResetCursorState();
            selectPos = pos;
            int l = length;
            if (l > 0)
            {
                if (pos >= l)
                    pos = l - 1;
                if (selectPos >= l)
                    selectPos = l - 1;
                pos = RunEnd(pos, 1);
                selectPos = RunEnd(selectPos, -1);
            }
            justSelected = true;
        }

        public void SelectCurrentParagraph()
        {
            ResetCursorState();
            int l = length;
            if (pos < l)
            {
                int next = NextBreakFrom(pos);
                pos = next < 0 ? l : next + 1;
            }
            if (selectPos != 0)
                selectPos = LastBreakAtOrBefore(selectPos - 1) + 1;
        }

        // Moves the selected text to the second cursor. A drop inside the
        // selection itself would overlap the copy with what is deleted, so it
        // leaves the text alone.
        public void MoveSelectionToAltCursor()
        {
            if (altCursorPosition == -1)
                return;
            LowerIndicesToLength();
            int at = Clamped(altCursorPosition);
            if (at > SelectionStart && at < SelectionEnd)
            {
                ResetCursorState();
                return;
            }
            string moved = SelectedText;
            text = text.Insert(at, moved);
            if (at < pos)
            {
                pos += moved.Length;
                selectPos += moved.Length;
            }
            DeleteSelection();
            pos = selectPos = at;
            ResetCursorState();
        }

        // ------------------------------------------------------------------
        // Drawing a focused control: the text with any input-method
        // composition in place of the selection, scrolled so that the cursor
        // stays inside the control.

        public void DrawCursor(string newText)
        {
            string kept = content.text;
            if (newText == null)
                newText = "";
            string composition = GUIUtility.compositionString ?? "";
            if (composition.Length == 0)
            {
                content.text = newText;
            }
            else
            {
                int head = pos < 0 ? 0 : (pos > newText.Length ? newText.Length : pos);
                int tail = selectPos < head ? head : (selectPos > newText.Length ? newText.Length : selectPos);
                content.text = newText.Substring(0, head) + composition + newText.Substring(tail);
            }
            float lineHeight = style.lineHeight;
            graphicalCursorPos = style.GetCursorPixelPosition(new Rect(0f, 0f, position.width, position.height), content, pos);
            GUIUtility.textFieldCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + lineHeight);
            UpdateScrollOffset(lineHeight);

            style.contentOffset = -scrollOffset;
            style.Internal_clipOffset = scrollOffset;
            if (composition.Length == 0)
                style.DrawWithTextSelection(position, content, controlID, pos, selectPos);
            else
                style.DrawWithTextSelection(position, content, controlID, pos, pos + composition.Length, true);
            if (altCursorPosition != -1)
                style.DrawCursor(position, content, controlID, altCursorPosition);
            style.contentOffset = Vector2.zero;
            style.Internal_clipOffset = Vector2.zero;
            content.text = kept;
        }

        private void UpdateScrollOffset(float lineHeight)
        {
            GUIEdgeOffsets padding = style.padding;
            Rect inner = padding.Remove(position);
            Vector2 size = style.CalcSize(content);
            if (inner.width <= size.x)
            {
                if (scrollOffset.x + inner.width < graphicalCursorPos.x + 1f)
                    scrollOffset.x = graphicalCursorPos.x - inner.width;
                if (graphicalCursorPos.x < scrollOffset.x + padding.left)
                    scrollOffset.x = graphicalCursorPos.x - padding.left;
            }
            else
            {
                scrollOffset.x = 0f;
            }
            if (inner.height <= size.y)
            {
                if (scrollOffset.y + inner.height + padding.top < graphicalCursorPos.y + lineHeight)
                    scrollOffset.y = graphicalCursorPos.y - inner.height - padding.top + lineHeight;
                if (graphicalCursorPos.y < scrollOffset.y + padding.top)
                    scrollOffset.y = graphicalCursorPos.y - padding.top;
            }
            else
            {
                scrollOffset.y = 0f;
            }
            if (scrollOffset.y > 0f && size.y - scrollOffset.y < inner.height)
                scrollOffset.y = size.y - inner.height - padding.top - padding.bottom;
            if (scrollOffset.y < 0f)
                scrollOffset.y = 0f;
        }
    }
}
