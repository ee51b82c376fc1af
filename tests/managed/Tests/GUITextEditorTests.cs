using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    // The text editor: its editing codes, the copy buffer, the key table,
    // mouse selection and the scrolled drawing of a focused control.
    public static class GUITextEditorTests
    {
        static GUITextEditor Editor(string text, int pos, int selectPos)
        {
            GUITextEditor editor = new GUITextEditor();
            editor.content.text = text;
            editor.pos = pos;
            editor.selectPos = selectPos;
            return editor;
        }

        static string State(GUITextEditor e) { return "'" + e.content.text + "' " + e.pos + "," + e.selectPos; }

        static Dictionary<Event, int> KeyTable(int platform)
        {
            MethodInfo build = typeof(GUITextEditor).GetMethod("BuildKeyActions", BindingFlags.NonPublic | BindingFlags.Static);
            return (Dictionary<Event, int>)build.Invoke(null, new object[] { platform });
        }

        static string K(int number)
        {
            MethodInfo key = typeof(GUITextEditor).GetMethod("KeyDescription", BindingFlags.NonPublic | BindingFlags.Static);
            return (string)key.Invoke(null, new object[] { number });
        }

        [Test]
        public static void EditingCodesMoveSelectAndEdit()
        {
            const string hw = "hello world";
            const string lines = "ab\ncd\nef";
            // text, pos, selectPos, code -> text, pos, selectPos, changed
            object[][] cases = {
                new object[] { "abc", 3, 1, 0, "abc", 1, 1, false },
                new object[] { "abc", 3, 1, 1, "abc", 3, 3, false },
                new object[] { "abc", 2, 2, 0, "abc", 1, 1, false },
                new object[] { "abc", 0, 0, 0, "abc", 0, 0, false },
                new object[] { "abc", 3, 3, 1, "abc", 3, 3, false },
                new object[] { "abc", 1, 1, 6, "abc", 0, 0, false },
                new object[] { "abc", 1, 1, 7, "abc", 3, 3, false },
                new object[] { lines, 4, 4, 4, lines, 3, 3, false },
                new object[] { lines, 4, 4, 5, lines, 5, 5, false },
                new object[] { lines, 1, 1, 4, lines, 0, 0, false },
                new object[] { lines, 7, 7, 5, lines, 8, 8, false },
                new object[] { hw, 11, 11, 12, hw, 6, 6, false },
                new object[] { "  ", 2, 2, 12, "  ", 1, 1, false },
                new object[] { hw, 0, 0, 13, hw, 5, 5, false },
                new object[] { lines, 4, 4, 14, lines, 5, 5, false },
                new object[] { lines, 8, 8, 14, lines, 8, 8, false },
                new object[] { lines, 7, 7, 15, lines, 6, 6, false },
                new object[] { lines, 1, 1, 15, lines, 0, 0, false },
                new object[] { hw, 0, 0, 16, hw, 6, 6, false },
                new object[] { "a\tb", 1, 1, 16, "a\tb", 2, 2, false },
                new object[] { hw, 11, 11, 17, hw, 6, 6, false },
                new object[] { hw, 2, 4, 17, hw, 2, 2, false },
                new object[] { "abc", 2, 2, 18, "abc", 1, 2, false },
                new object[] { "abc", 2, 2, 19, "abc", 3, 2, false },
                new object[] { "abc", 2, 1, 22, "abc", 0, 1, false },
                new object[] { "abc", 2, 1, 23, "abc", 3, 1, false },
                new object[] { hw, 11, 3, 30, hw, 6, 3, false },
                new object[] { hw, 8, 7, 30, hw, 7, 7, false },
                new object[] { hw, 0, 3, 31, hw, 3, 3, false },
                new object[] { hw, 0, 0, 31, hw, 5, 0, false },
                new object[] { hw, 11, 11, 32, hw, 6, 11, false },
                new object[] { hw, 0, 0, 33, hw, 6, 0, false },
                new object[] { "abc", 1, 3, 34, "abc", 0, 0, false },
                new object[] { lines, 7, 7, 34, lines, 6, 7, false },
                new object[] { "abcdef", 5, 3, 34, "abcdef", 3, 3, false },
                new object[] { lines, 0, 0, 35, lines, 2, 0, false },
                new object[] { lines, 0, 1, 35, lines, 1, 1, false },
                // Deleting: at the ends nothing changes.
                new object[] { "abc", 0, 0, 37, "abc", 0, 0, false },
                new object[] { "abc", 3, 3, 36, "abc", 3, 3, false },
                new object[] { "abc", 1, 1, 37, "bc", 0, 0, true },
                new object[] { "abc", 1, 1, 36, "ac", 1, 1, true },
                new object[] { "abc", 0, 2, 36, "c", 0, 0, true },
                new object[] { "abc", 9, 1, 37, "a", 1, 1, true },
                new object[] { hw, 11, 11, 38, "hello ", 6, 6, true },
                new object[] { hw, 0, 0, 38, hw, 0, 0, false },
                new object[] { hw, 0, 0, 39, "world", 0, 0, true },
                new object[] { hw, 11, 11, 39, hw, 11, 11, false },
                new object[] { "abc", 1, 1, 43, "abc", 0, 3, false },
                new object[] { "abc", 0, 3, 44, "abc", 0, 0, false },
            };
            foreach (object[] c in cases)
            {
                GUITextEditor editor = Editor((string)c[0], (int)c[1], (int)c[2]);
                string what = "code " + c[3] + " on " + State(editor);
                bool changed = editor.PerformOperation((int)c[3]);
                Check.Equal("'" + c[4] + "' " + c[5] + "," + c[6], State(editor), what);
                Check.Equal((bool)c[7], changed, what + " reports a change");
            }

            foreach (int code in new int[] { 8, 9, 24, 25, 45, -1 })
            {
                GUITextEditor editor = Editor("abc", 1, 2);
                bool changed = true;
                List<string> log = LogRecorder.Capture(() => { changed = editor.PerformOperation(code); });
                Check.True(!changed, "code " + code + " does nothing");
                Check.Equal("'abc' 1,2", State(editor), "code " + code + " leaves the editor alone");
                Check.Equal(1, log.Count, "code " + code + " logs");
            }
        }

        [Test]
        public static void TheCopyBufferIsSharedAndPasswordsNeverLeaveIt()
        {
            GUITextEditor editor = Editor("hello world", 5, 0);
            GUIUtility.systemCopyBuffer = "";
            Check.True(!editor.CanPaste(), "an empty buffer cannot be pasted");
            Check.True(!editor.PerformOperation(42), "pasting nothing");
            Check.Equal("'hello world' 5,0", State(editor), "an empty buffer changes nothing");

            Check.True(!editor.PerformOperation(41), "copy changes no text");
            Check.Equal("hello", GUIUtility.systemCopyBuffer, "copied");
            Check.True(editor.PerformOperation(40), "cut");
            Check.Equal("' world' 0,0", State(editor), "cut leaves the rest");
            editor.pos = editor.selectPos = 6;
            Check.True(editor.PerformOperation(42), "paste");
            Check.Equal("' worldhello' 11,11", State(editor), "pasted at the cursor");
            editor.pos = 1;
            editor.selectPos = 6;
            editor.PerformOperation(42);
            Check.Equal("' hellohello' 6,6", State(editor), "paste replaces the selection");

            GUITextEditor password = Editor("secret", 0, 6);
            password.isPasswordField = true;
            GUIUtility.systemCopyBuffer = "before";
            Check.True(!password.PerformOperation(40), "a password field refuses cut");
            password.PerformOperation(41);
            Check.Equal("before", GUIUtility.systemCopyBuffer, "and copy");
            Check.Equal("'secret' 0,6", State(password), "its text stays");
            Check.True(password.PerformOperation(42), "but accepts paste");
            Check.Equal("'before' 6,6", State(password), "pasted");
        }

        [Test]
        public static void KeyEventsMapToCodesOnEveryPlatformAndCommandKeysOnSome()
        {
            Dictionary<Event, int> everywhere = null;
            List<string> log = LogRecorder.Capture(() => { everywhere = KeyTable(8); });
            Check.Equal(0, log.Count, "every description parses");
            Check.Equal(59, everywhere.Count, "the 59 descriptions are distinct keys");
            Dictionary<Event, int> without = KeyTable(2);
            // key number, code on platform 8, code on platform 2 (-1 absent)
            int[][] cases = {
                new int[] { 1, 0, 0 }, new int[] { 5, 18, 18 }, new int[] { 11, 37, 37 },
                new int[] { 14, 12, -1 }, new int[] { 18, 12, 12 }, new int[] { 12, 17, 17 },
                new int[] { 44, 43, 43 }, new int[] { 36, 43, -1 }, new int[] { 47, 38, -1 },
                new int[] { 59, 42, 42 },
            };
            foreach (int[] c in cases)
            {
                Event key = Event.FromString(K(c[0]));
                int code;
                Check.Equal(c[1], everywhere.TryGetValue(key, out code) ? code : -1, "K" + c[0] + " on platform 8");
                Check.Equal(c[2], without.TryGetValue(key, out code) ? code : -1, "K" + c[0] + " on platform 2");
            }
            foreach (int platform in new int[] { 5, 7 })
                Check.True(!KeyTable(platform).ContainsKey(Event.FromString(K(14))), "no command keys on " + platform);

            GUITextEditor editor = Editor("abc", 3, 3);
            Event left = Event.FromString(K(1));
            int plain = left.modifiers;
            Check.True(editor.HandleKeyEvent(left), "an arrow is handled");
            Check.Equal(2, editor.pos, "and moves the cursor");
            left.modifiers = plain | 32;
            Check.True(editor.HandleKeyEvent(left), "bit 32 does not keep the key from matching");
            Check.Equal(1, editor.pos, "moved again");
            Check.Equal(plain | 32, left.modifiers, "the modifiers are restored");
            Check.True(editor.HandleKeyEvent(Event.FromString(K(44))), "a shortcut");
            Check.Equal("'abc' 0,3", State(editor), "selects all");
            Event other = Event.FromString("q");
            Check.True(!editor.HandleKeyEvent(other), "a key without an entry");
            Check.Equal("'abc' 0,3", State(editor), "changes nothing");
        }

        [Test]
        public static void WordAndParagraphSelectionByMouseAndBackup()
        {
            GUITextEditor editor = Editor("hello world", 8, 8);
            editor.SelectCurrentWord();
            Check.Equal("'hello world' 11,6", State(editor), "the word under the cursor");
            editor.PerformOperation(18);
            Check.Equal("'hello world' 5,11", State(editor), "after a word selection the ends swap first");
            editor.PerformOperation(18);
            Check.Equal(4, editor.pos, "then select left steps on");

            editor = Editor("ab\ncd\nef", 4, 4);
            editor.SelectCurrentParagraph();
            Check.Equal("'ab\ncd\nef' 6,3", State(editor), "the paragraph with its line break");

            // Moving the selection to the second cursor, before and after it.
            editor = Editor("hello world", 5, 0);
            editor.altCursorPosition = 11;
            editor.MoveSelectionToAltCursor();
            Check.Equal("' worldhello' 11,11", State(editor), "moved to the end");
            Check.Equal(-1, editor.altCursorPosition, "second cursor cleared");
            editor = Editor("hello world", 11, 6);
            editor.altCursorPosition = 0;
            editor.MoveSelectionToAltCursor();
            Check.Equal("'worldhello ' 0,0", State(editor), "moved to the start");
            editor = Editor("hello world", 0, 11);
            editor.altCursorPosition = 4;
            editor.MoveSelectionToAltCursor();
            Check.Equal("'hello world' 0,11", State(editor), "a drop inside the selection keeps the text");

            editor = Editor("abc", 9, 1);
            editor.altCursorPosition = 7;
            editor.ClampPos();
            Check.Equal("'abc' 3,1", State(editor), "clamped into the text");
            Check.Equal(3, editor.altCursorPosition, "the second cursor too");
            editor.SaveBackup();
            editor.PerformOperation(37);
            editor.Insert('x');
            Check.Equal("'ax' 2,2", State(editor), "edited");
            editor.Undo();
            Check.Equal("'abc' 3,1", State(editor), "undo restores text and indices");

            editor = Editor("abc", 1, 1);
            editor.multiline = false;
            editor.OnFocus();
            Check.Equal("'abc' 0,3", State(editor), "a field selects all on focus");
            editor.multiline = true;
            editor.OnFocus();
            Check.Equal("'abc' 0,0", State(editor), "an area starts at the top");
        }

        [Test]
        public static void AFocusedTextFieldLeavesKeyEventsAlone()
        {
            string inKey = null;
            int typeAfter = -1;
            GUIControlTests.WithScript(type => {
                string result = GUI.TextField(new Rect(0, 0, 100, 20), "abc");
                if (type == 4)
                {
                    inKey = result;
                    typeAfter = Event.current.rawType;
                }
            }, () => {
                GUIControlTests.Send(0, 5, 5);
                Check.True(GUIUtility.keyboardControl != 0, "the field has the keyboard");
                Native.GUIQueueEvent(4, 0f, 0f, 0, 64, 0, 8);
                Native.GUISendQueuedEvents();
            });
            Check.Equal("abc", inKey, "a backspace does not edit the field");
            Check.Equal(4, typeAfter, "nor is it used");
        }

        // A style with the built-in font: the pixel queries measure real glyphs.
        static GUITextEditor Measured(string text, int pos, Rect position)
        {
            GUITextEditor editor = Editor(text, pos, pos);
            editor.style = new GUIStyle();
            editor.position = position;
            return editor;
        }

        [Test]
        public static void PixelMovesFollowTheLaidOutText()
        {
            string text = "abc\ndef";
            GUITextEditor editor = Measured(text, 5, new Rect(0, 0, 200, 100));
            Check.True(editor.style.lineHeight > 0f, "the built-in font measures");
            editor.PerformOperation(2);
            Check.Equal(1, editor.pos, "up keeps the column");
            editor.PerformOperation(3);
            Check.Equal(5, editor.pos, "down comes back");
            editor.PerformOperation(3);
            Check.Equal("'" + text + "' 7,7", State(editor), "down from the last line goes to the end");
            editor.pos = editor.selectPos = 5;
            editor.PerformOperation(10);
            Check.Equal(4, editor.pos, "graphical line start");
            editor.PerformOperation(11);
            Check.Equal(7, editor.pos, "graphical line end");
            editor.pos = editor.selectPos = 1;
            editor.PerformOperation(29);
            Check.Equal("'" + text + "' 3,1", State(editor), "select to the line's end");

            // Dragging by words from inside "world".
            editor = Measured("hello world", 8, new Rect(0, 0, 300, 30));
            Vector2 start = editor.style.GetCursorPixelPosition(editor.position, editor.content, 1);
            editor.SelectCurrentWord();
            editor.SetDblClickSnap(true);
            editor.SelectToPosition(start + new Vector2(1f, 1f));
            Check.Equal("'hello world' 0,11", State(editor), "a drag back takes whole words");
            editor.MoveCursorToPosition(start + new Vector2(1f, 1f));
            Check.Equal(1, editor.pos, "a click places the cursor");
        }

        [Test]
        public static void ALongFieldScrollsToKeepTheCursorInside()
        {
            string text = new string('m', 60);
            GUITextEditor editor = Measured(text, 60, new Rect(10, 10, 50, 30));
            Event repaint = new Event();
            repaint.rawType = 7;
            Event.current = repaint;
            GUIClip.Begin(repaint, 7);
            try
            {
                editor.DrawCursor(text);
                float atEnd = editor.graphicalCursorPos.x;
                Check.True(editor.scrollOffset.x > 0f, "scrolled right");
                Check.True(atEnd - editor.scrollOffset.x <= 50f && atEnd - editor.scrollOffset.x >= 0f,
                           "the cursor shows inside the field: " + atEnd + " - " + editor.scrollOffset.x);
                Check.Equal(Vector2.zero, editor.style.contentOffset, "the style's offsets are put back");
                Check.Equal(text, editor.content.text, "and the text");
                editor.pos = editor.selectPos = 0;
                editor.DrawCursor(text);
                Check.Equal(0f, editor.scrollOffset.x, "back at the start");
                editor.content.text = "ab";
                editor.pos = editor.selectPos = 2;
                editor.DrawCursor("ab");
                Check.Equal(Vector2.zero, editor.scrollOffset, "a short text never scrolls");
            }
            finally
            {
                GUIClip.End(7);
                Event.current = null;
            }
        }
    }
}
