using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    // Reflection over the engine's GUI internals the scroll-view and window
    // tests look at.
    internal static class GUIInternals
    {
        const BindingFlags All = BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance;

        internal static Type Engine(string name) { return typeof(GUI).Assembly.GetType("NivexEngine." + name); }

        internal static object Get(Type type, string name) { return type.GetField(name, All).GetValue(null); }
        internal static void Set(Type type, string name, object value) { type.GetField(name, All).SetValue(null, value); }
        internal static object Get(object target, string name) { return target.GetType().GetField(name, All).GetValue(target); }
        internal static void Set(object target, string name, object value) { target.GetType().GetField(name, All).SetValue(target, value); }

        internal static object Call(Type type, string name, object target, params object[] args)
        {
            MethodInfo method = null;
            foreach (MethodInfo m in type.GetMethods(All))
                if (m.Name == name && m.GetParameters().Length == args.Length)
                    method = m;
            try { return method.Invoke(target, args); }
            catch (TargetInvocationException e) { throw e.InnerException; }
        }

        internal static int Hint(string name) { return (int)Get(typeof(GUI), name); }

        internal static List<string> CaptureLog(Action action) { return LogRecorder.Capture(action); }

        internal static void Send(int type, float x, float y) { GUIControlTests.Send(type, x, y); }

        internal static void Key(int character)
        {
            Native.GUIQueueEvent(4, 0f, 0f, 0, 0, character, character);
            Native.GUISendQueuedEvents();
        }

        internal static void RepaintAt(float x, float y)
        {
            Native.GUIQueueEvent(2, x, y, 0, 0, 0, 0);
            Native.GUIRepaint();
        }

        // Bar styles of the skin's names (so their thumb and arrow styles are
        // found) with the sizes a test gives.
        internal static GUIStyle Bar(string name, float fixedWidth, float fixedHeight)
        {
            GUIStyle style = new GUIStyle();
            style.name = name;
            style.fixedWidth = fixedWidth;
            style.fixedHeight = fixedHeight;
            return style;
        }
    }

    // Scroll views and clip areas through the GUI manager.
    public static class GUIScrollViewTests
    {
        const int MouseDown = 0, KeyDown = 4, ScrollWheel = 6, Repaint = 7, Layout = 8;

        static GUIStyle HBar() { return GUIInternals.Bar("horizontalscrollbar", 0f, 15f); }
        static GUIStyle VBar() { return GUIInternals.Bar("verticalscrollbar", 15f, 0f); }

        sealed class ScrollCase
        {
            public string name;
            public Rect view;
            public Vector2 scroll;
            public bool alwaysH, alwaysV;
            public bool noneH, noneV;
            public Vector2 expected;
            public float clipWidth, clipHeight;
        }

        static ScrollCase Case(string name, Rect view, Vector2 scroll, Vector2 expected, float clipWidth, float clipHeight)
        {
            ScrollCase c = new ScrollCase();
            c.name = name;
            c.view = view;
            c.scroll = scroll;
            c.expected = expected;
            c.clipWidth = clipWidth;
            c.clipHeight = clipHeight;
            return c;
        }

        // Each case is a 100 x 100 view at (10, 20) with 15-pixel bars.
        [Test]
        public static void BarsClipAndClampTheScrollPositionAndTheIDsStayTheSame()
        {
            ScrollCase c1 = Case("taller and then wider than the clip: both bars", new Rect(0, 0, 100, 300), new Vector2(40, 50), new Vector2(15, 50), 85, 85);
            ScrollCase c2 = Case("taller only: the vertical bar, x snaps to 0", new Rect(0, 0, 80, 300), new Vector2(7, 250), new Vector2(0, 200), 85, 100);
            ScrollCase c3 = Case("fits: no bars, (0, 0) whatever is passed", new Rect(0, 0, 90, 90), new Vector2(5, 5), new Vector2(0, 0), 100, 100);
            ScrollCase c4 = Case("a none horizontal style hides its bar", new Rect(0, 0, 300, 80), new Vector2(30, 0), new Vector2(0, 0), 100, 100);
            c4.noneH = true;
            ScrollCase c5 = Case("a none vertical style still scrolls", new Rect(0, 0, 80, 300), new Vector2(0, 50), new Vector2(0, 50), 100, 100);
            c5.noneV = true;
            ScrollCase c6 = Case("always shown horizontal bar over a fitting view", new Rect(0, 0, 100, 50), new Vector2(0, 0), new Vector2(0, 0), 100, 85);
            c6.alwaysH = true;
            // A bar longer than its range holds the start: the content stays
            // at the view's corner.
            ScrollCase c7 = Case("both bars always shown over a small view", new Rect(0, 0, 50, 50), new Vector2(3, 3), new Vector2(0, 0), 85, 85);
            c7.alwaysH = c7.alwaysV = true;

            foreach (ScrollCase c in new ScrollCase[] { c1, c2, c3, c4, c5, c6, c7 })
            {
                Dictionary<int, Vector2> returned = new Dictionary<int, Vector2>();
                Dictionary<int, int> probe = new Dictionary<int, int>();
                Rect clip = new Rect();
                WithScrollView(c, (type, result, inside) => {
                    returned[type] = result;
                    if (type == Repaint)
                        clip = inside;
                }, type => probe[type] = GUIUtility.GetControlID(GUIInternals.Hint("s_RepeatButtonHint"), 2));
                Check.Equal(c.expected, returned[Repaint], c.name + ": returned");
                Check.Equal(c.scroll, returned[Layout], c.name + ": a layout event returns what was passed");
                Check.Equal(new Rect(10, 20, c.clipWidth, c.clipHeight), clip, c.name + ": clip");
                Check.Equal(probe[Layout], probe[Repaint], c.name + ": the control after the view keeps its ID");
                Check.Equal(probe[Layout], probe[KeyDown], c.name + ": in a key event too");
            }
        }

        // Runs one repaint and one key event over a scroll view of the case.
        static void WithScrollView(ScrollCase c, Action<int, Vector2, Rect> seen, Action<int> after)
        {
            GUIStyle h = HBar(), v = VBar();
            GUIControlTests.WithScript(type => {
                GUIStyle hs = c.noneH ? GUIStyle.none : h;
                GUIStyle vs = c.noneV ? GUIStyle.none : v;
                Vector2 result = GUI.BeginScrollView(new Rect(10, 20, 100, 100), c.scroll, c.view, c.alwaysH, c.alwaysV, hs, vs);
                seen(type, result, GUIClip.topmostRect);
                GUI.EndScrollView();
                after(type);
            }, () => GUIInternals.CaptureLog(() => {
                Native.GUIRepaint();
                GUIInternals.Key('k');
            }));
        }

        [Test]
        public static void AScrollEventScrollsFromTheNextEventClampedByTheBar()
        {
            Vector2 scroll = Vector2.zero;
            Vector2 delta = new Vector2(0, 3);
            List<string> seen = new List<string>();
            GUIStyle h = HBar(), v = VBar();
            GUIControlTests.WithScript(type => {
                Event evt = Event.current;
                if (type == KeyDown)
                {
                    evt.rawType = ScrollWheel;
                    evt.delta = delta;
                }
                scroll = GUI.BeginScrollView(new Rect(0, 0, 100, 100), scroll, new Rect(0, 0, 80, 300), h, v);
                GUI.EndScrollView();
                if (type == KeyDown)
                    seen.Add("wheel " + scroll.y + (evt.rawType == 12 ? " used" : ""));
                else if (type == Repaint)
                    seen.Add("repaint " + scroll.y);
            }, () => {
                GUIInternals.Key('k');
                Native.GUIRepaint();
                delta = new Vector2(0, 30);
                GUIInternals.Key('k');
                Native.GUIRepaint();
            });
            Check.Equal("wheel 0 used,repaint 60,wheel 60 used,repaint 200", string.Join(",", seen.ToArray()), "three steps of 20, then clamped to 300 - 100");
        }

        sealed class ScrollToCase
        {
            public Rect target;
            public Vector2 before, after;
            public ScrollToCase(Rect target, Vector2 before, Vector2 after) { this.target = target; this.before = before; this.after = after; }
        }

        [Test]
        public static void ScrollingToARectangleMovesByItsOverhang()
        {
            Type stateType = GUIInternals.Engine("GUIScrollViewState");
            ScrollToCase[] cases = {
                new ScrollToCase(new Rect(0, 120, 50, 20), new Vector2(0, 0), new Vector2(0, 55)),
                new ScrollToCase(new Rect(0, 10, 50, 20), new Vector2(0, 40), new Vector2(0, 10)),
                new ScrollToCase(new Rect(90, 0, 20, 10), new Vector2(0, 0), new Vector2(25, 0)),
                new ScrollToCase(new Rect(10, 10, 20, 20), new Vector2(0, 0), new Vector2(0, 0)),
                // Taller than the view: both edges are measured against the
                // view before the move.
                new ScrollToCase(new Rect(0, 0, 50, 200), new Vector2(0, 50), new Vector2(0, 65)),
            };
            foreach (ScrollToCase c in cases)
            {
                object state = Activator.CreateInstance(stateType, true);
                GUIInternals.Set(state, "visibleRect", new Rect(0, 0, 85, 85));
                GUIInternals.Set(state, "scrollPosition", c.before);
                GUIInternals.Call(stateType, "ScrollTo", state, c.target);
                Check.Equal(c.after, (Vector2)GUIInternals.Get(state, "scrollPosition"), "scroll to " + c.target);
                Check.True((bool)GUIInternals.Get(state, "apply"), "the next begin takes it");
                Check.Equal(c.target, (Rect)GUIInternals.Get(state, "scrollTo"), "remembered");
            }
        }

        [Test]
        public static void MovingTheFocusOntoAControlBelowTheViewScrollsItIntoView()
        {
            Vector2 scroll = Vector2.zero;
            int first = 0, second = 0;
            GUIStyle h = HBar(), v = VBar();
            GUIControlTests.WithScript(type => {
                scroll = GUI.BeginScrollView(new Rect(0, 0, 100, 100), scroll, new Rect(0, 0, 80, 300), h, v);
                first = GUIUtility.GetControlID(0, 1, new Rect(0, 10, 50, 20));
                second = GUIUtility.GetControlID(0, 1, new Rect(0, 200, 50, 20));
                GUI.EndScrollView();
                if (type == KeyDown && Event.current.keyCode == 9)
                    GUIInternals.Call(typeof(GUIUtility), "MoveKeyboardFocus", null, true);
            }, () => {
                Native.GUIRepaint();
                GUIInternals.Set(typeof(GUIUtility), "s_KeyboardControl", first);
                GUIInternals.Key(9);
                Check.Equal(second, GUIUtility.keyboardControl, "the focus moved on");
                Native.GUIRepaint();
            });
            // The second control's bottom (220) meets the visible height (85).
            Check.Equal(new Vector2(0, 135), scroll, "scrolled so that the second control shows");
        }

        // A view at (30, 40) with a clip area inside it at y 100: a rectangle
        // at y 100 in the area is at 200 in the view.
        [Test]
        public static void ScrollingIntoViewMeasuresInTheViewsOwnCoordinates()
        {
            Vector2 scroll = Vector2.zero;
            bool ask = false;
            GUIStyle h = HBar(), v = VBar();
            GUIControlTests.WithScript(type => {
                scroll = GUI.BeginScrollView(new Rect(30, 40, 100, 100), scroll, new Rect(0, 0, 80, 300), h, v);
                GUI.BeginClipArea(new Rect(0, 100, 80, 200));
                if (ask && type == Repaint)
                {
                    ask = false;
                    GUI.ScrollIntoView(new Rect(0, 100, 50, 20));
                }
                GUI.EndClipArea();
                GUI.EndScrollView();
            }, () => {
                Native.GUIRepaint();
                ask = true;
                Native.GUIRepaint();
                Native.GUIRepaint();
            });
            Check.Equal(new Vector2(0, 135), scroll, "the rectangle's bottom (220) meets the visible height (85)");
        }

        [Test]
        public static void AnExitInsideAScrollViewLeavesNoOpenViewForTheNextPass()
        {
            bool exit = true;
            object currentAtStart = "unset";
            Exception unbalanced = null;
            GUIControlTests.WithScript(type => {
                if (type == Repaint && exit)
                {
                    exit = false;
                    GUI.BeginScrollView(new Rect(0, 0, 100, 100), Vector2.zero, new Rect(0, 0, 80, 300));
                    GUIUtility.ExitGUI();
                }
                if (type == Repaint)
                {
                    currentAtStart = GUIInternals.Call(typeof(GUI), "CurrentScrollView", null);
                    try { GUI.EndScrollView(); }
                    catch (Exception e) { unbalanced = e; }
                }
            }, () => {
                Native.GUIRepaint();
                Native.GUIRepaint();
            });
            Check.True(currentAtStart == null, "no current scroll view after the exit");
            Check.True(unbalanced is InvalidOperationException, "ending a view that was never begun raises the empty stack's exception: " + unbalanced);
            Check.Throws<ArgumentException>(() => GUI.BeginScrollView(new Rect(0, 0, 1, 1), Vector2.zero, new Rect(0, 0, 1, 1)), "outside a pass");
        }

        [Test]
        public static void ABareClipAreaNeitherDrawsNorHoldsTheMouseAStyledOneDoes()
        {
            GUIStyle styled = new GUIStyle();
            styled.normal.background = Native.MakeFramedTexture(8, 8, 1, -1, -1);
            GUIStyle style = null;
            bool mouseUsed = false;
            Vector2 mouseInside = Vector2.zero;
            Rect top = new Rect();
            GUIControlTests.WithScript(type => {
                if (type != Repaint)
                    return;
                if (style == null)
                    GUI.BeginClipArea(new Rect(20, 30, 50, 40));
                else
                    GUI.BeginClipArea(new Rect(20, 30, 50, 40), style);
                mouseInside = Event.current.mousePosition;
                top = GUIClip.topmostRect;
                GUI.EndClipArea();
                mouseUsed = (bool)GUIInternals.Call(typeof(GUIUtility), "GetMouseUsed", null);
            }, () => {
                GUIInternals.RepaintAt(25, 35);
                Check.True(!mouseUsed, "a bare area does not report the mouse");
                Check.Equal(0, Native.GUIFrameQuads().Length, "and draws nothing");
                Check.Equal(new Vector2(5, 5), mouseInside, "the mouse in the area's coordinates");
                Check.Equal(new Rect(20, 30, 50, 40), top, "the clip");
                style = styled;
                GUIInternals.RepaintAt(25, 35);
                Check.True(mouseUsed, "a styled area reports the mouse over it");
                Check.True(Native.GUIFrameQuads().Length > 0, "and draws its style");
                GUIInternals.RepaintAt(5, 5);
                Check.True(!mouseUsed, "but not the mouse outside it");
            });
        }
    }
}
