using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;

namespace NivexTests
{
    // Sliders, scrollbars, toolbars and grids driven through the GUI manager
    // with an injected repeat clock.
    public static class GUISliderGridTests
    {
        const int MouseDown = 0, MouseUp = 1, MouseDrag = 3;
        static long s_Now;

        static void SetStatic(Type type, string name, object value)
        {
            type.GetField(name, BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, value);
        }

        static object Call(string name, params object[] args)
        {
            foreach (MethodInfo m in typeof(GUI).GetMethods(BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static))
                if (m.Name == name && m.GetParameters().Length == args.Length)
                {
                    try { return m.Invoke(null, args); }
                    catch (TargetInvocationException e) { throw e.InnerException; }
                }
            throw new InvalidOperationException("no " + name);
        }

        static void WithScript(Action<int> body, Action test)
        {
            Func<long> clock = () => s_Now;
            SetStatic(typeof(GUI), "s_Clock", clock);
            SetStatic(typeof(GUI), "s_RepeatingScrollbarID", 0);
            GUIControlTests.WithScript(body, test);
        }

        static void Send(int type, float x, float y) { GUIControlTests.Send(type, x, y); }

        static GUIStyle Thumb(int fixedWidth)
        {
            GUIStyle thumb = new GUIStyle();
            thumb.fixedWidth = fixedWidth;
            return thumb;
        }

        [Test]
        public static void ASliderCentresItsThumbUnderAPressAndFollowsDrags()
        {
            float value = 0f;
            bool changedInDrag = false;
            GUIStyle track = new GUIStyle(), thumb = Thumb(10);
            float start = 0f, end = 100f;
            WithScript(type => {
                value = GUI.HorizontalSlider(new Rect(0, 0, 110, 20), value, start, end, track, thumb);
                if (type == MouseDrag)
                    changedInDrag = GUI.changed;
            }, () => {
                Send(MouseDown, 50, 10);
                Check.Equal(45f, value, "a press at 50 centres the thumb");
                Send(MouseDrag, 60, 10);
                Check.Equal(55f, value, "the drag follows");
                Check.True(changedInDrag, "a drag sets changed");
                changedInDrag = false;
                Send(MouseDrag, 60, 10);
                Check.True(changedInDrag, "even when the value stays");
                Send(MouseUp, 60, 10);
                Check.Equal(0, GUIUtility.capturedControl, "released");

                // A thumb under 12 pixels is grabbed 6 either side of its centre.
                thumb.fixedWidth = 4;
                value = 50f;
                // Pixels per value (110 - 4) / 100: the thumb spans 53..57.
                Send(MouseDown, 55 + 5.5f, 10);
                Check.Equal(50f, value, "a press within the grab rectangle keeps the value");
                Send(MouseUp, 0, 0);
                Send(MouseDown, 55 + 6.5f, 10);
                Check.True(value != 50f, "just outside it moves the thumb");
                Send(MouseUp, 0, 0);

                // Reversed range: the value 100 sits at the left.
                thumb.fixedWidth = 10;
                start = 100f; end = 0f; value = 100f;
                Send(MouseDown, 2, 10);
                Check.Equal(100f, value, "the press lands on the thumb at the left");
                Send(MouseUp, 0, 0);

                // An empty slider never reacts.
                start = end = 5f; value = 5f;
                Send(MouseDown, 50, 10);
                Check.Equal(0, GUIUtility.capturedControl, "an empty slider takes no press");
                Native.GUIRepaint();
            });
        }

        [Test]
        public static void TrackPagingAndArrowsRepeatOnTheInjectedClock()
        {
            float value = 0f;
            GUIStyle bar = new GUIStyle(), thumb = Thumb(0), left = new GUIStyle(), right = new GUIStyle();
            left.fixedWidth = 0; right.fixedWidth = 0;
            WithScript(type => {
                value = (float)Call("Scrollbar", new Rect(0, 0, 100, 20), value, 10f, 0f, 100f, bar, thumb, left, right, true);
            }, () => {
                s_Now = 1000;
                Send(MouseDown, 95, 10);
                Check.Equal(9f, value, "the press pages once");
                Native.GUIRepaint();
                Check.Equal(9f, value, "not again before 250 ms");
                s_Now = 1250;
                Native.GUIRepaint();
                Check.Equal(18f, value, "again after 250 ms");
                Native.GUIRepaint();
                Check.Equal(18f, value, "at most one step per 30 ms");
                for (int i = 0; i < 20; i++)
                {
                    s_Now += 30;
                    Native.GUIRepaint();
                }
                Check.True(value <= 90f, "never above the end minus the size: " + value);
                Send(MouseUp, 95, 10);

                // The right arrow, 10 wide, with the default step of 10.
                right.fixedWidth = 10;
                value = 0f;
                s_Now = 5000;
                Send(MouseDown, 95, 10);
                Check.Equal(0f, value, "the mouse-down itself does not step");
                Native.GUIRepaint();
                Check.Equal(10f, value, "the first repaint steps");
                s_Now = 5100;
                Native.GUIRepaint();
                Check.Equal(10f, value, "held, not yet");
                s_Now = 5250;
                Native.GUIRepaint();
                Check.Equal(20f, value, "after 250 ms");
                for (int i = 0; i < 20; i++)
                {
                    s_Now += 30;
                    Native.GUIRepaint();
                }
                Check.Equal(90f, value, "clamped to the end minus the size");
                Send(MouseUp, 95, 10);
            });
        }

        [Test]
        public static void GridCellsFollowTheMarginsAndTheSelection()
        {
            GUIStyle style = new GUIStyle();
            style.margin = new GUIEdgeOffsets(4, 4, 4, 4);
            Rect[] four = (Rect[])Call("ButtonGridCellRects", new Rect(0, 0, 100, 20), 4, 4, (100f - 12f) / 4f, 20f, style, style, style, style);
            for (int i = 0; i < 4; i++)
            {
                Check.Equal(new float[] { 0, 26, 52, 78 }[i], four[i].x, "cell " + i + " x");
                Check.Equal(22f, four[i].width, "cell " + i + " width");
            }
            GUIStyle first = new GUIStyle(), middle = new GUIStyle(), last = new GUIStyle();
            first.margin = new GUIEdgeOffsets(0, 6, 0, 0);
            middle.margin = new GUIEdgeOffsets(6, 6, 0, 0);
            last.margin = new GUIEdgeOffsets(6, 0, 0, 0);
            int spacing = (int)Call("ButtonGridHorizontalSpacing", 3, style, first, middle, last);
            Check.Equal(12, spacing, "three cells' spacing");
            Rect[] three = (Rect[])Call("ButtonGridCellRects", new Rect(0, 0, 100, 20), 3, 3, (100f - spacing) / 3f, 20f, style, first, middle, last);
            Check.Equal(new Rect(0, 0, 29, 20), three[0], "first cell");
            Check.Equal(new Rect(35, 0, 30, 20), three[1], "middle cell");
            Check.Equal(new Rect(71, 0, 29, 20), three[2], "last cell");

            int selected = 0;
            bool changed = false;
            int columns = 2;
            List<string> log = new List<string>();
            LogCallbackHandler listener = (text, trace, logType) => log.Add(text);
            WithScript(type => {
                selected = GUI.ButtonGrid(new Rect(0, 0, 100, 60), selected, new string[] { "a", "b", "c", "d", "e" }, columns, style);
                if (type == MouseUp)
                    changed = GUI.changed;
            }, () => {
                // 5 cells in 2 columns make 3 rows of (60 - 8) / 3 high.
                Send(MouseDown, 10, 50);
                Check.True(GUIUtility.capturedControl != 0, "a press on a cell captures");
                Send(MouseUp, 10, 500);
                Check.Equal(4, selected, "released below everything: the nearest cell");
                Check.True(changed, "and changed");
                Send(MouseDown, 50, 5);
                Check.True(GUIUtility.capturedControl != 0, "a press between cells captures too");
                Send(MouseUp, 40, 5);
                Check.Equal(0, selected, "the nearest cell to the release");

                columns = 0;
                Application.RegisterLogCallback(listener);
                try { Send(MouseDown, 10, 10); }
                finally { Application.RegisterLogCallback(null); }
                Check.Equal(0, selected, "no columns keeps the selection");
                // One error for each call (the layout pass and the press).
                Check.True(log.Count == 2 && log.TrueForAll(l => l.Contains("given 0")), "and logs the count: " + string.Join("|", log.ToArray()));
            });
        }
    }
}
