using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    // A script whose OnGUI runs what the running test hands it; every call
    // sees the type the event had on entry.
    public class GUIControlScript : MonoBehaviour
    {
        public static Action<int> s_Body;
        public static List<string> s_Seen = new List<string>();

        void OnGUI()
        {
            int type = Event.current.rawType;
            if (s_Body != null)
                s_Body(type);
        }
    }

    // A second script that only notes that it ran.
    public class GUIWitnessScript : MonoBehaviour
    {
        public static int s_Calls;
        void OnGUI() { s_Calls++; }
    }

    public sealed class FocusProbe : IGUIFocusListener
    {
        public static List<string> s_Calls = new List<string>();
        public void OnFocus() { s_Calls.Add("focus"); }
        public void OnLostFocus() { s_Calls.Add("lost"); }
    }

    // The managed GUI through the GUI manager: framing, control IDs, focus,
    // the basic controls and skins.
    public static class GUIControlTests
    {
        const int MouseDown = 0, MouseUp = 1, MouseDrag = 3, KeyDown = 4, Repaint = 7, Layout = 8;

        static List<string> s_Log = new List<string>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text + (stackTrace.Length > 0 ? "\n" + stackTrace : "")); }

        static List<string> CaptureLog(Action action)
        {
            s_Log.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return new List<string>(s_Log);
        }

        static object Internal(Type type, string name, params object[] args)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static);
            try { return method.Invoke(null, args); }
            catch (TargetInvocationException e) { throw e.InnerException; }
        }

        static object Field(Type type, string name)
        {
            return type.GetField(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static).GetValue(null);
        }

        static void SetField(Type type, string name, object value)
        {
            type.GetField(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static).SetValue(null, value);
        }

        // Runs the test with a fresh scripted object whose OnGUI is `body`.
        internal static void WithScript(Action<int> body, Action test)
        {
            GameObject host = new GameObject("gui host");
            GUIControlScript.s_Body = body;
            host.AddComponent(typeof(GUIControlScript));
            GUIUtility.capturedControl = 0;
            SetField(typeof(GUIUtility), "s_KeyboardControl", 0);
            try { test(); }
            finally
            {
                GUIControlScript.s_Body = null;
                NivexEngine.Object.DestroyImmediate(host);
                GUIUtility.capturedControl = 0;
            }
        }

        internal static void Send(int type, float x, float y)
        {
            Native.GUIQueueEvent(type, x, y, 0, 0, 0, 0);
            Native.GUISendQueuedEvents();
        }

        // A repaint with the mouse at (x, y): the manager repaints at the last
        // event's position.
        static void RepaintAt(float x, float y)
        {
            Native.GUIQueueEvent(2, x, y, 0, 0, 0, 0);
            Native.GUIRepaint();
        }

        static void Key(int character, int modifiers)
        {
            Native.GUIQueueEvent(KeyDown, 0f, 0f, 0, modifiers, character, character);
            Native.GUISendQueuedEvents();
        }

        // ------------------------------------------------------------------
        // Framing and IDs.

        [Test]
        public static void ThrowingPassesAreLoggedAndTheGUIExitEndsAPassQuietly()
        {
            GameObject witness = new GameObject("witness");
            witness.AddComponent(typeof(GUIWitnessScript));
            string mode = "";
            try
            {
                WithScript(type => {
                    if (type != Repaint)
                        return;
                    if (mode == "throw")
                        throw new InvalidOperationException("menu broke");
                    if (mode == "exit")
                        GUIUtility.ExitGUI();
                    if (mode == "wrapped")
                        throw new TargetInvocationException(new GUIExitException());
                }, () => {
                    foreach (string m in new string[] { "throw", "exit", "wrapped" })
                    {
                        mode = m;
                        GUIWitnessScript.s_Calls = 0;
                        List<string> log = CaptureLog(() => Native.GUIRepaint());
                        Check.True(GUIWitnessScript.s_Calls > 0, m + ": the next script still runs");
                        Check.True(!(bool)Field(typeof(GUIUtility), "s_InsideGUI"), m + ": the pass is over");
                        if (m == "throw")
                        {
                            Check.Equal(1, log.Count, "one entry for the exception");
                            Check.True(log[0].Contains("menu broke") && log[0].Contains("GUIControlTests"), "with its stack trace: " + log[0]);
                        }
                        else
                            Check.Equal(0, log.Count, m + " logs nothing");
                    }
                });
            }
            finally { NivexEngine.Object.DestroyImmediate(witness); }
            Check.Throws<ArgumentException>(() => GUI.Button(new Rect(0, 0, 10, 10), "x"), "a control outside a pass");
            Check.Throws<ArgumentException>(() => { GUISkin s = GUI.skin; }, "the skin outside a pass");
        }

        [Test]
        public static void ControlIDsSkipUsedEventsAndRegisterPendingNamesOnce()
        {
            int used = 0, first = 0, second = 0;
            string pendingAfterUse = null, nameOfFirst = null;
            WithScript(type => {
                if (type != Repaint)
                    return;
                GUI.SetNextControlName("play");
                Event.current.Use();
                used = GUIUtility.GetControlID(FocusType(1));
                pendingAfterUse = (string)Field(typeof(NivexEngine.GUIUtility).Assembly.GetType("NivexEngine.IDList"), "s_PendingName");
                Event.current.rawType = Repaint;
                first = GUIUtility.GetControlID(FocusType(1));
                second = GUIUtility.GetControlID(FocusType(1));
                GUIUtility.keyboardControl = first;
                nameOfFirst = GUI.GetNameOfFocusedControl();
                GUIUtility.keyboardControl = second;
                Check.Equal("", GUI.GetNameOfFocusedControl(), "the second control has no name");
            }, () => Native.GUIRepaint());
            Check.Equal(-1, used, "a request in a used event");
            Check.Equal("play", pendingAfterUse, "keeps the pending name");
            Check.True(first > 0 && second > first, "IDs " + first + ", " + second);
            Check.Equal("play", nameOfFirst, "only the first request took the name");
        }

        static int FocusType(int f) { return f; }

        static int Hint(GUIControlContent content)
        {
            return (int)typeof(GUIControlContent).GetMethod("HintHash", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(content, null);
        }

        [Test]
        public static void FocusRectanglesSkipTheNoRectangle()
        {
            int withRect = 0, noRect = 0;
            WithScript(type => {
                noRect = GUIUtility.GetControlID(0, 1, new Rect(0, 0, 1, 1));
                withRect = GUIUtility.GetControlID(0, 1, new Rect(5, 5, 20, 20));
            }, () => Key('a', 0));
            Dictionary<int, Rect> rects = (Dictionary<int, Rect>)Field(typeof(GUIUtility), "s_FocusRects");
            Check.True(rects.ContainsKey(withRect), "a real rectangle is recorded");
            Check.True(!rects.ContainsKey(noRect), "(0, 0, 1, 1) is not");
        }

        [Test]
        public static void TabMovesThroughFocusableControlsAndWraps()
        {
            int count = 3;
            int[] ids = new int[3];
            WithScript(type => {
                GUIUtility.GetControlID(0, 0);   // takes the mouse only
                for (int i = 0; i < count; i++)
                    ids[i] = GUIUtility.GetControlID(0, 1);
                GUIUtility.GetControlID(0, 2);   // passive
            }, () => {
                Func<int> kb = () => GUIUtility.keyboardControl;
                // Nothing focused yet: Tab goes to the first control.
                Key(9, 0);
                Check.Equal(ids[0], kb(), "Tab from nothing");
                Key(9, 0);
                Check.Equal(ids[1], kb(), "Tab forward");
                SetField(typeof(GUIUtility), "s_KeyboardControl", ids[2]);
                Key(9, 0);
                Check.Equal(ids[0], kb(), "Tab from the last wraps to the first");
                SetField(typeof(GUIUtility), "s_KeyboardControl", ids[2]);
                Key(25, 1);
                Check.Equal(ids[1], kb(), "Shift-Tab goes back one");
                SetField(typeof(GUIUtility), "s_KeyboardControl", 987654);
                Key(25, 1);
                Check.Equal(0, kb(), "Shift-Tab when the keyboard control was not met");

                count = 1;
                Key(9, 0);
                SetField(typeof(GUIUtility), "s_KeyboardControl", ids[0]);
                Key(25, 1);
                Check.Equal(0, kb(), "Shift-Tab from the only control");
                count = 0;
                SetField(typeof(GUIUtility), "s_KeyboardControl", 0);
                Key(9, 0);
                Check.Equal(0, kb(), "Tab with nothing focusable");
            });

            SetField(typeof(GUIUtility), "s_TabState", Enum.ToObject(typeof(GUIUtility).Assembly.GetType("NivexEngine.GUITabSearchState"), 0));
            List<string> log = CaptureLog(() => Internal(typeof(GUIUtility), "EndTabControlSearch", 1));
            Check.Equal(1, log.Count, "ending a search that never began logs an error");
        }

        [Test]
        public static void SettingTheKeyboardControlTellsItsStateObject()
        {
            WithScript(type => {
                if (type != Repaint)
                    return;
                int id = GUIUtility.GetControlID(0, 1);
                GUIUtility.GetStateObject(typeof(FocusProbe), id);
                FocusProbe.s_Calls.Clear();
                GUIUtility.keyboardControl = id;
                GUIUtility.keyboardControl = id;
                GUIUtility.keyboardControl = 0;
            }, () => Native.GUIRepaint());
            Check.Equal("focus,lost,focus,lost", string.Join(",", FocusProbe.s_Calls.ToArray()), "listener calls");
            Check.True(GUIUtility.QueryStateObject(typeof(IGUIFocusListener), 123456789) == null, "no object for an unknown ID");
        }

        // ------------------------------------------------------------------
        // Controls.

        static readonly Rect ButtonRect = new Rect(20, 60, 120, 40);

        [Test]
        public static void AButtonFiresOnlyOnTheReleaseOverIt()
        {
            List<string> fired = new List<string>();
            WithScript(type => {
                if (GUI.Button(ButtonRect, "Play"))
                    fired.Add("play@" + type);
                if (GUI.Button(new Rect(200, 60, 50, 40), "Other"))
                    fired.Add("other@" + type);
            }, () => {
                Send(MouseDown, 30, 70);
                Native.GUIRepaint();
                Check.Equal(0, fired.Count, "nothing while pressed");
                Check.True(GUIUtility.capturedControl != 0, "the button holds the mouse");
                Send(MouseUp, 31, 71);
                Check.Equal("play@1", string.Join(",", fired.ToArray()), "true only in the mouse-up");
                Check.Equal(0, GUIUtility.capturedControl, "released");

                fired.Clear();
                Send(MouseDown, 30, 70);
                Send(MouseUp, 210, 70);
                Check.Equal(0, fired.Count, "released outside, and the button under the release does not fire");
                Check.Equal(0, GUIUtility.capturedControl, "nothing holds the mouse");
            });
        }

        [Test]
        public static void ARepeatButtonIsTrueInEveryRepaintWhileHeldOverIt()
        {
            List<int> trueIn = new List<int>();
            WithScript(type => {
                if (GUI.RepeatButton(ButtonRect, "More"))
                    trueIn.Add(type);
            }, () => {
                Send(MouseDown, 30, 70);
                for (int i = 0; i < 3; i++)
                    Native.GUIRepaint();
                Send(MouseDrag, 500, 500);
                RepaintAt(500, 500);
                Send(MouseDrag, 30, 70);
                Send(MouseUp, 30, 70);
            });
            Check.Equal("7,7,7,1", string.Join(",", trueIn.ConvertAll(t => t.ToString()).ToArray()), "held three repaints, moved off, released");
        }

        [Test]
        public static void ATogglesFlipsOnlyWhenReleasedOverIt()
        {
            bool value = true;
            bool changedAfter = false;
            WithScript(type => {
                value = GUI.Toggle(ButtonRect, value, "Sound");
                if (type == MouseUp)
                    changedAfter = GUI.changed;
            }, () => {
                Send(MouseDown, 30, 70);
                Send(MouseUp, 30, 70);
                Check.True(!value && changedAfter, "clicked: false and changed");
                Send(MouseDown, 30, 70);
                Send(MouseUp, 400, 400);
                Check.True(!value && !changedAfter, "released outside keeps the value and leaves changed alone");
            });
        }

        [Test]
        public static void TexturesScaleByModeOnlyInRepaint()
        {
            Texture2D image = Native.MakeFramedTexture(200, 100, 1, -1, -1);
            Rect into = new Rect(0, 0, 100, 100);
            int mode = 0;
            WithScript(type => GUI.DrawTexture(into, image, mode), () => {
                Type gui = typeof(GUI);
                Func<int> count = () => (int)Field(gui, "s_TextureDrawCount");
                Func<string> last = () => {
                    object record = Field(gui, "s_LastTextureArguments");
                    Type t = record.GetType();
                    return t.GetField("screenRect").GetValue(record) + " " + t.GetField("sourceRect").GetValue(record);
                };
                mode = 2;
                int before = count();
                Native.GUIRepaint();
                Check.Equal(before + 1, count(), "one draw in a repaint");
                Check.Equal(new Rect(0, 25, 100, 50) + " " + new Rect(0, 0, 1, 1), last(), "scale to fit");
                mode = 1;
                Native.GUIRepaint();
                Check.Equal(new Rect(0, 0, 100, 100) + " " + new Rect(0.25f, 0, 0.5f, 1), last(), "scale and crop");
                mode = 3;
                before = count();
                Native.GUIRepaint();
                Send(MouseDown, 5, 5);
                Check.Equal(before, count(), "nothing in mode 3 or outside repaint");
            });
        }

        [Test]
        public static void TooltipsComeFromHoveredLabelsInRepaint()
        {
            string read = null, afterReset = null;
            WithScript(type => {
                if (type != Repaint)
                    return;
                GUI.tooltip = "a";
                Internal(typeof(GUI), "ResetToDefaults");
                afterReset = GUI.tooltip;
                GUI.Label(ButtonRect, new GUIControlContent("Score", "b"));
                read = GUI.tooltip;
            }, () => {
                RepaintAt(30, 70);
            });
            Check.Equal("a", afterReset, "reset keeps the tooltip's own field");
            Check.Equal("b", read, "a hovered label's tooltip wins");
        }

        [Test]
        public static void StylesDrawForAControlFollowTheHotControl()
        {
            bool mouseUsed = false;
            WithScript(type => {
                if (type != Repaint)
                    return;
                GUIUtility.capturedControl = 424242;
                Internal(typeof(GUIUtility), "SetMouseUsed", false);
                int id = GUIUtility.GetControlID(0, 0);
                new GUIStyle().Draw(ButtonRect, GUIControlContent.none, id);
                mouseUsed = (bool)Internal(typeof(GUIUtility), "GetMouseUsed");
                GUIUtility.capturedControl = 0;
            }, () => {
                RepaintAt(30, 70);
            });
            Check.True(mouseUsed, "the mouse over a drawn control counts as used");
            GUIStyle padded = new GUIStyle();
            padded.padding = new GUIEdgeOffsets(1, 1, 1, 1);
            Check.Equal(new Vector2(13, 5), padded.CalcScreenSize(new Vector2(10.2f, 3f)), "screen size");
            Check.Equal(0, Hint(new GUIControlContent((string)null)), "hint of null");
            Check.Equal(0, Hint(new GUIControlContent("")), "hint of empty text");
            Check.Equal("ab".GetHashCode() * 37, Hint(new GUIControlContent("ab")), "hint of text");
        }

        [Test]
        public static void FieldsCutToTheirLengthAndPasswordsStayHidden()
        {
            List<string> cut = new List<string>();
            string password = null;
            bool changedKept = false;
            GUITextEditor editor = null;
            WithScript(type => {
                cut.Add(GUI.TextField(new Rect(0, 0, 100, 20), "abcdef", 3));
                GUI.changed = true;
                password = GUI.PasswordField(new Rect(0, 30, 100, 20), "1234", '*');
                changedKept = GUI.changed;
                if (type == Repaint)
                {
                    Check.Equal("****", (string)Internal(typeof(GUI), "MaskPassword", "1234", '*'), "shown masked in repaint");
                    Check.Equal("1234", GUI.TextField(new Rect(0, 60, 100, 20), "1234", int.MaxValue), "a huge maximum cuts nothing");
                    string huge = new string('x', 20000);
                    Check.Equal(20000, GUI.TextField(new Rect(0, 90, 100, 20), huge).Length, "a long field keeps its text");
                    Check.Equal("", GUI.TextField(new Rect(0, 90, 100, 20), null), "null text is empty");
                }
            }, () => {
                Native.GUIRepaint();
                Send(MouseDrag, 500, 500);
            });
            foreach (string c in cut)
                Check.Equal("abc", c, "cut in every event");
            Check.Equal("1234", password, "the old password until the keyboard is done");
            Check.True(changedKept, "a change set before stays set");

            editor = new GUITextEditor();
            editor.isPasswordField = true;
            editor.content.text = "secret";
            editor.selectPos = 6;
            GUIUtility.systemCopyBuffer = "before";
            editor.Copy();
            Check.Equal("before", GUIUtility.systemCopyBuffer, "a password editor refuses copy");
        }

        [Test]
        public static void TheCursorShowsInTheFirstHalfOfItsFlashAndOnlyInRepaint()
        {
            string mode = "steady";
            WithScript(type => {
                GUISettings settings = GUI.skin.settings;
                settings.cursorColor = Color.white;
                settings.cursorFlashSpeed = 0f;
                if (mode == "hidden")
                {
                    // Three quarters into the period: the second half.
                    double elapsed = Time.realtimeSinceStartup - (float)Internal(typeof(GUIStyle), "Internal_GetCursorFlashOffset");
                    settings.cursorFlashSpeed = (float)(elapsed / 0.75);
                }
                GUIStyle style = new GUIStyle();
                style.DrawCursor(new Rect(10, 10, 100, 20), new GUIControlContent("abc"), 0, 1);
                settings.cursorFlashSpeed = -1f;
            }, () => {
                Func<int> visibleQuads = () => {
                    float[] q = Native.GUIFrameQuads();
                    int n = 0;
                    for (int i = 0; i + 11 < q.Length; i += 12)
                        if (q[i + 11] > 0f)
                            n++;
                    return n;
                };
                Native.SetRealTime(100.0);
                Native.GUIRepaint();
                Check.Equal(1, visibleQuads(), "a steady cursor is drawn once, in the repaint only");
                mode = "hidden";
                Native.SetRealTime(103.0);
                Native.GUIRepaint();
                Check.Equal(0, visibleQuads(), "nothing visible in the second half of the period");
            });
        }

        [Test]
        public static void APasswordComesBackOnlyWhenTheSecureKeyboardIsDone()
        {
            string password = "1234";
            string shown = null;
            bool changed = false;
            Native.UseScriptedKeyboard(true);
            try
            {
                WithScript(type => {
                    password = GUI.PasswordField(new Rect(0, 0, 100, 20), password, '*', 6);
                    changed = GUI.changed;
                    if (type == Repaint)
                        shown = (string)Internal(typeof(GUI), "MaskPassword", password, '*');
                }, () => {
                    Send(MouseDown, 10, 10);
                    Check.Equal(1, Native.KeyboardShownFlags(), "opened secure, without auto-correction");
                    Native.KeyboardType("abcdefgh");
                    Native.GUIRepaint();
                    Check.Equal("1234", password, "the old password while typing");
                    Check.True(!changed, "and no change yet");
                    Native.KeyboardPressDone();
                    Native.GUIRepaint();
                    Check.Equal("abcdef", password, "the typed text, cut to the maximum, once done");
                    Check.True(changed, "with a change");
                    Check.Equal("******", shown, "shown masked");
                });
            }
            finally { Native.UseScriptedKeyboard(false); }
        }

        // ------------------------------------------------------------------
        // Skins.

        [Test]
        public static void SkinsBuildAFullCaseBlindTable()
        {
            GUISkin skin = ScriptableObject.CreateInstance<GUISkin>();
            GUIStyle custom = new GUIStyle();
            custom.name = "button";
            skin.customStyles = new GUIStyle[] { null, custom };
            Check.True(skin.FindStyle("BUTTON") == custom, "a custom style replaces the table's entry");
            Check.True(skin.button != null && skin.button != custom, "but not the field");
            Check.True(skin.FindStyle("HorizontalScrollbarThumb") == skin.horizontalScrollbarThumb, "lookups ignore case");
            skin.box.name = "renamed";
            skin.label = new GUIStyle();
            Check.Equal("box", skin.box.name, "setting a style renames the built-in ones");
            Check.Equal("label", skin.label.name, "including the new one");
            GUIStyle missing = null;
            List<string> log = CaptureLog(() => { missing = skin.GetStyle("no such style"); });
            Check.True(missing == GUISkin.error && log.Count == 1, "a missing name warns once and gives the error style");
            Check.True(GUISkin.error.stretchHeight && GUISkin.error.normal.textColor == Color.red, "the error style is red and stretches");

            GUISettings settings = skin.settings;
            float system = (float)Internal(typeof(GUISettings), "Internal_GetCursorFlashSpeed");
            settings.cursorFlashSpeed = -0.5f;
            Check.Equal(system, settings.cursorFlashSpeed, "a negative period reads the system's");
            settings.cursorFlashSpeed = 0f;
            Check.Equal(0f, settings.cursorFlashSpeed, "0 stays 0");
            NivexEngine.Object.DestroyImmediate(skin);
        }

        [Test]
        public static void EveryPassStartsFromTheDefaultSkinAndState()
        {
            GUISkin seen = null;
            bool enabledSeen = false, changedSeen = true;
            GUISkin mine = ScriptableObject.CreateInstance<GUISkin>();
            WithScript(type => {
                if (type != Repaint)
                    return;
                seen = GUI.skin;
                enabledSeen = GUI.enabled;
                changedSeen = GUI.changed;
                GUI.skin = mine;
                GUI.enabled = false;
                GUI.changed = true;
            }, () => { Native.GUIRepaint(); Native.GUIRepaint(); });
            Check.True(seen != null && seen != mine, "the default skin, not the last pass's");
            Check.True(enabledSeen && !changedSeen, "enabled and unchanged at the start of a pass");
            NivexEngine.Object.DestroyImmediate(mine);
        }
    }
}
