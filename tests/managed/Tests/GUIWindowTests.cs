using System;
using System.Collections;
using System.Collections.Generic;
using NivexEngine;

namespace NivexTests
{
    // A script at a GUI depth of its own that notes every event it sees; the
    // one named "front" also declares a focused window.
    public class GUIDepthScript : MonoBehaviour
    {
        public static List<string> s_Order = new List<string>();
        public int guiDepth;
        public string label;

        void OnGUI()
        {
            GUI.depth = guiDepth;
            int type = Event.current.rawType;
            if (label == "back")
            {
                GUI.Window(1, new Rect(0, 0, 50, 50), id => {
                    if (Event.current.rawType != 8)
                        s_Order.Add("window@" + Event.current.rawType);
                }, "w", GUIStyle.none);
                if (type == 8)
                    GUI.FocusWindow(1);
            }
            if (type != 8)
                s_Order.Add(label + "@" + type);
        }
    }

    // In-game windows through the GUI manager: the window pass before the
    // scripts and at the end of one script's pass.
    public static class GUIWindowTests
    {
        const int MouseDown = 0, MouseUp = 1, MouseDrag = 3, KeyDown = 4, Repaint = 7, Layout = 8;

        static readonly Type RecordType = GUIInternals.Engine("GUIWindowRecord");
        static readonly Type ListType = GUIInternals.Engine("GUIWindowList");

        static int FocusedWindow() { return (int)GUIInternals.Get(typeof(GUI), "s_FocusedWindowID"); }

        static IDictionary Windows() { return (IDictionary)GUIInternals.Get(GUIInternals.Get(ListType, "current"), "windows"); }

        static object Record(int id) { return Windows()[id]; }

        static int Depth(int id) { return (int)GUIInternals.Get(Record(id), "depth"); }

        // Runs a test over a script whose OnGUI is `body`; no window or focus
        // outlives it.
        static void WithWindows(Action<int> body, Action test)
        {
            try { GUIControlTests.WithScript(body, test); }
            finally
            {
                Windows().Clear();
                GUIInternals.Set(typeof(GUI), "s_FocusedWindowID", -1);
            }
        }

        [Test]
        public static void PressesFocusAndRaiseWindowsAndKeysReachOnlyTheFocusedOne()
        {
            List<string> calls = new List<string>();
            bool declareSecond = true;
            GUIStyle style = new GUIStyle();
            GUIWindowCallback f = id => {
                int t = Event.current.rawType;
                if (t != Layout)
                    calls.Add(id + "@" + t);
            };
            WithWindows(type => {
                GUI.Window(1, new Rect(10, 10, 50, 50), f, "one", style);
                if (declareSecond)
                    GUI.Window(2, new Rect(30, 30, 50, 50), f, "two", style);
            }, () => {
                Native.GUIRepaint();
                Check.Equal(0, Depth(1), "the first declared is in front");
                Check.Equal(1, Depth(2), "the second behind it");
                Check.Equal("2@7,1@7", string.Join(",", calls.ToArray()), "drawn back to front");

                calls.Clear();
                GUIInternals.Send(MouseDown, 40, 40);
                Check.Equal(1, FocusedWindow(), "a press in the overlap focuses the front window");
                Check.Equal("1@0", string.Join(",", calls.ToArray()), "and only its function sees it");

                GUIInternals.Send(MouseDown, 70, 70);
                Check.Equal(2, FocusedWindow(), "a press on the window behind");
                Check.Equal(0, Depth(2), "brings it in front");
                Check.Equal(1, Depth(1), "renumbered");
                calls.Clear();
                Native.GUIRepaint();
                Check.Equal("1@7,2@7", string.Join(",", calls.ToArray()), "window 1 now drawn first");

                calls.Clear();
                GUIInternals.Key('k');
                Check.Equal("2@4", string.Join(",", calls.ToArray()), "a key reaches the focused window only");

                calls.Clear();
                GUIInternals.Send(MouseDown, 100, 100);
                Check.Equal(-1, FocusedWindow(), "a press outside every window drops the focus");
                GUIInternals.Key('k');
                Check.Equal(0, calls.Count, "and no window function runs for it or the next key");

                declareSecond = false;
                Native.GUIRepaint();
                Check.True(!Windows().Contains(2), "an undeclared window is gone at the next layout event");
                declareSecond = true;
                Native.GUIRepaint();
                Check.Equal(1, Depth(2), "declared again it is new, behind the others");
            });
        }

        // Depths 3 and -1: input reaches -1, the windows, then 3; the repaint
        // draws 3, the windows at the end of its pass, then -1.
        [Test]
        public static void TheWindowPassRunsInItsSlotBetweenTheScripts()
        {
            GameObject host = new GameObject("depths");
            try
            {
                GUIDepthScript back = (GUIDepthScript)host.AddComponent(typeof(GUIDepthScript));
                back.guiDepth = 3;
                back.label = "back";
                GUIDepthScript front = (GUIDepthScript)host.AddComponent(typeof(GUIDepthScript));
                front.guiDepth = -1;
                front.label = "front";
                Native.GUIRepaint();
                GUIDepthScript.s_Order.Clear();
                GUIInternals.Key('k');
                Native.GUIRepaint();
            }
            finally
            {
                NivexEngine.Object.DestroyImmediate(host);
                Windows().Clear();
                GUIInternals.Set(typeof(GUI), "s_FocusedWindowID", -1);
            }
            Check.Equal("front@4,window@4,back@4,back@7,window@7,front@7", string.Join(",", GUIDepthScript.s_Order.ToArray()), "the order of one key event and one repaint");
        }

        [Test]
        public static void RaiseAndLowerTakeEffectAtTheNextPress()
        {
            string action = null;
            GUIStyle style = new GUIStyle();
            List<string> log = null;
            WithWindows(type => {
                GUI.Window(1, new Rect(0, 0, 20, 20), id => {}, "one", style);
                GUI.Window(2, new Rect(40, 0, 20, 20), id => {}, "two", style);
                if (type == KeyDown && action == "raise")
                    GUI.RaiseWindow(2);
                if (type == KeyDown && action == "lower")
                    GUI.LowerWindow(2);
                if (type == KeyDown && action == "unknown")
                    GUI.RaiseWindow(77);
            }, () => {
                Native.GUIRepaint();
                action = "raise";
                GUIInternals.Key('k');
                Check.Equal(-1, Depth(2), "raised: in front of all until the next press");
                GUIInternals.Send(MouseDown, 100, 100);
                Check.Equal(0, Depth(2), "renumbered at the press");
                Check.Equal(1, Depth(1), "the other behind it");
                action = "lower";
                GUIInternals.Key('k');
                GUIInternals.Send(MouseDown, 100, 100);
                Check.Equal(0, Depth(1), "lowered: window 1 in front again");
                Check.Equal(1, Depth(2), "window 2 behind");
                action = "unknown";
                log = GUIInternals.CaptureLog(() => GUIInternals.Key('k'));
            });
            Check.True(log.Exists(l => l.Contains("77")), "an unknown window logs its ID: " + string.Join("|", log.ToArray()));
        }

        [Test]
        public static void ADragMovesTheWindowAndTheNextDeclarationReportsItOnce()
        {
            List<string> declared = new List<string>();
            List<string> log = null;
            GUIStyle style = new GUIStyle();
            WithWindows(type => {
                Rect r = GUI.Window(1, new Rect(50, 50, 40, 40), id => GUI.MakeWindowDraggable(), "drag me", style);
                declared.Add(type + ":" + r.x + "," + r.y);
            }, () => {
                Native.GUIRepaint();
                // Anywhere in the window grabs it: the handle covers all of it.
                GUIInternals.Send(MouseDown, 88, 88);
                Check.True(GUIUtility.capturedControl != 0, "the handle holds the mouse");
                declared.Clear();
                // The drag is used by the window pass, so the script sees the
                // dragged rectangle at its next declaration, the repaint's
                // layout pass.
                GUIInternals.Send(MouseDrag, 98, 88);
                Native.GUIRepaint();
                Check.Equal("8:50,50,8:60,50,7:50,50", string.Join(",", declared.ToArray()), "the dragged rectangle once, then the script's");
                GUIInternals.Send(MouseUp, 98, 88);
                Check.Equal(0, GUIUtility.capturedControl, "released");
                log = GUIInternals.CaptureLog(() => {
                    GUIControlScript.s_Body = type => GUI.MakeWindowDraggable();
                    GUIInternals.Send(MouseDown, 60, 60);
                });
                Check.Equal(0, GUIUtility.capturedControl, "a handle outside a window takes nothing");
            });
            Check.True(log.Count > 0 && log.TrueForAll(l => l.Contains("window function")), "outside a window: " + string.Join("|", log.ToArray()));
        }

        // Under a GUI matrix of scale 2 the mouse's 20 screen pixels are 10 in
        // the window's space.
        [Test]
        public static void ADragUnderAScaledMatrixMovesByTheMousesTravelInTheWindowsSpace()
        {
            Rect r = new Rect(10, 10, 20, 20);
            GUIStyle style = new GUIStyle();
            WithWindows(type => {
                GUI.matrix = Matrix4x4.Scale(new Vector3(2, 2, 1));
                r = GUI.Window(1, r, id => GUI.MakeWindowDraggable(), "scaled", style);
            }, () => {
                Native.GUIRepaint();
                GUIInternals.Send(MouseDown, 30, 30);
                Check.Equal(1, FocusedWindow(), "the press lands in the window drawn at (20, 20, 40, 40)");
                GUIInternals.Send(MouseDrag, 50, 30);
                GUIInternals.Send(MouseUp, 50, 30);
                Native.GUIRepaint();
            });
            Check.Equal(new Rect(20, 10, 20, 20), r, "moved by 10 in the window's coordinates");
        }

        [Test]
        public static void AThrowingWindowFunctionLeavesTheClipFocusSwitchAndCurrentWindowRestored()
        {
            bool direct = false;
            Rect before = new Rect(), after = new Rect();
            Exception thrown = null;
            object currentAfter = "unset";
            bool focusSwitchAfter = false;
            GUIStyle style = new GUIStyle();
            List<string> log = null;
            int functionRuns = 0;
            WithWindows(type => {
                GUI.Window(1, new Rect(10, 10, 50, 50), id => {
                    functionRuns++;
                    if (Event.current.rawType == Repaint)
                        throw new InvalidOperationException("window broke");
                }, "w", style);
                if (type == Repaint && direct)
                {
                    before = GUIClip.topmostRect;
                    try { GUIInternals.Call(RecordType, "Do", Record(1)); }
                    catch (Exception e) { thrown = e; }
                    after = GUIClip.topmostRect;
                    currentAfter = GUIInternals.Get(RecordType, "current");
                    focusSwitchAfter = (bool)GUIInternals.Get(typeof(GUIStyle), "s_ShowKeyboardFocus");
                }
            }, () => {
                log = GUIInternals.CaptureLog(() => Native.GUIRepaint());
                direct = true;
                GUIInternals.CaptureLog(() => Native.GUIRepaint());
                functionRuns = 0;
                GUIInternals.CaptureLog(() => Native.GUIRepaint());
            });
            Check.True(log.Exists(l => l.Contains("window broke")), "the exception is logged: " + string.Join("|", log.ToArray()));
            Check.True(thrown is InvalidOperationException, "and reaches the caller: " + thrown);
            Check.Equal(before, after, "the clip stack is back");
            Check.True(currentAfter == null, "no current window");
            Check.True(focusSwitchAfter, "the keyboard-focus display is on again");
            Check.True(functionRuns >= 2, "the next frame runs the window again");
        }

        [Test]
        public static void TheGUIExitInsideAWindowFunctionEndsThePassQuietly()
        {
            GUIStyle style = new GUIStyle();
            int after = 0, runs = 0;
            List<string> log = null;
            WithWindows(type => {
                GUI.Window(1, new Rect(0, 0, 50, 50), id => {
                    runs++;
                    int t = Event.current.rawType;
                    if (t == Repaint || t == KeyDown)
                    {
                        GUI.BeginClipArea(new Rect(5, 5, 20, 20));
                        GUIUtility.ExitGUI();
                    }
                }, "w", style);
                if (type == Layout)
                    GUI.FocusWindow(1);
                if (type == KeyDown)
                    after++;
            }, () => {
                log = GUIInternals.CaptureLog(() => {
                    Native.GUIRepaint();
                    GUIInternals.Key('k');
                    Native.GUIRepaint();
                });
            });
            Check.Equal(0, log.Count, "nothing logged: " + string.Join("|", log.ToArray()));
            Check.Equal(1, after, "the script still gets the key the window left");
            Check.True(runs >= 6, "the window runs on in every pass: " + runs);
        }

        [Test]
        public static void AWindowWithoutAFunctionIsRefusedAndOneWithoutAStyleDrawsNone()
        {
            Exception refused = null;
            int runs = 0;
            List<string> log = null;
            WithWindows(type => {
                try { GUI.Window(3, new Rect(0, 0, 50, 50), null, "no function"); }
                catch (Exception e) { refused = e; }
                GUI.Window(4, new Rect(0, 0, 50, 50), id => runs++, "no style", (GUIStyle)null);
            }, () => log = GUIInternals.CaptureLog(() => GUIInternals.RepaintAt(10, 10)));
            Check.True(refused is ArgumentNullException, "a null function: " + refused);
            Check.Equal(0, log.Count, "a null style draws nothing and logs nothing: " + string.Join("|", log.ToArray()));
            Check.Equal(2, runs, "the window without a style runs in layout and repaint");
        }

        [Test]
        public static void NamedControlsRememberTheWindowTheyWereDeclaredIn()
        {
            GUIStyle style = new GUIStyle();
            WithWindows(type => {
                GUI.Window(5, new Rect(0, 0, 50, 50), id => {
                    GUI.SetNextControlName("in window");
                    GUIUtility.GetControlID(0, 1);
                }, "w", style);
                GUI.SetNextControlName("on screen");
                GUIUtility.GetControlID(0, 1);
                if (type == KeyDown)
                    GUI.FocusNamedControl("in window");
            }, () => {
                Native.GUIRepaint();
                GUIInternals.Key('k');
                Check.Equal(5, FocusedWindow(), "focusing a control in a window focuses the window");
            });
            IDictionary named = (IDictionary)GUIInternals.Get(GUIInternals.Engine("IDList"), "s_NamedControls");
            Check.Equal(-1, (int)GUIInternals.Get(named["on screen"], "windowID"), "outside windows");
        }

        // A drag handle and a scroll view whose IDs differ by 100 both keep
        // their state.
        [Test]
        public static void ADragHandleAndTheControlHundredIDsOnKeepTheirOwnState()
        {
            int handle = 0, view = 0;
            object viewState = null;
            Rect dragged = new Rect();
            GUIStyle style = new GUIStyle();
            GUIStyle h = GUIInternals.Bar("horizontalscrollbar", 0f, 15f), v = GUIInternals.Bar("verticalscrollbar", 15f, 0f);
            WithWindows(type => {
                dragged = GUI.Window(1, new Rect(50, 50, 40, 40), id => {
                    int probe = GUIUtility.GetControlID(0, 2);
                    if (handle == 0)
                        handle = probe + 1;
                    GUI.MakeWindowDraggable();
                }, "w", style);
                if (handle == 0)
                    return;
                int padHint = 4242;
                int last = 0;
                while (last < handle + 99)
                    last = GUIUtility.GetControlID(padHint, 2);
                view = last + 1;
                GUI.BeginScrollView(new Rect(0, 0, 40, 40), Vector2.zero, new Rect(0, 0, 30, 300), h, v);
                GUI.EndScrollView();
            }, () => {
                Native.GUIRepaint();
                Native.GUIRepaint();
                Check.Equal(handle + 100, view, "the scroll view's ID");
                viewState = GUIUtility.QueryStateObject(GUIInternals.Engine("GUIScrollViewState"), view);
                Check.True(viewState != null, "the scroll view has its state");
                GUIInternals.Send(MouseDown, 60, 60);
                GUIInternals.Send(MouseDrag, 70, 60);
                GUIInternals.Send(MouseUp, 70, 60);
            });
            Check.Equal(new Rect(60, 50, 40, 40), dragged, "the drag kept its offset");
            Check.True(ReferenceEquals(viewState, GUIUtility.QueryStateObject(GUIInternals.Engine("GUIScrollViewState"), view)), "the scroll view kept its state");
        }
    }
}
