using System;
using System.Threading;
using NivexEngine;

namespace NivexTests
{
    // Styles drawn into the host's headless target in a repaint.
    public static class GUIDrawingTests
    {
        const int Blue = unchecked((int)0xFFFF0000);
        const int Green = unchecked((int)0xFF00FF00);

        static int R(int c) { return c & 0xFF; }
        static int G(int c) { return (c >> 8) & 0xFF; }
        static int B(int c) { return (c >> 16) & 0xFF; }

        static GUIStyle FramedStyle(int side)
        {
            GUIStyle style = new GUIStyle();
            style.normal.background = Native.MakeFramedTexture(side, side, 4, Blue, Green);
            style.normal.textColor = new Color(1f, 0f, 0f, 1f);
            style.border = new GUIEdgeOffsets(4, 4, 4, 4);
            style.padding = new GUIEdgeOffsets(4, 4, 4, 4);
            return style;
        }

        static Event BeginRepaint()
        {
            Event evt = new Event();
            evt.rawType = 7;
            Event.current = evt;
            GUIClip.Begin(evt, 7);
            return evt;
        }

        static void EndRepaint()
        {
            GUIClip.End(7);
            Event.current = null;
        }

        [Test]
        public static void NineSlicedBackgroundAndTextLandOnTheirPixels()
        {
            Check.True(Native.HasHeadlessTarget(), "headless target");
            GUIStyle style = FramedStyle(12);
            Native.ClearTarget(0f, 0f, 0f, 1f);
            BeginRepaint();
            style.Draw(new Rect(10, 20, 60, 40), "Hi", false, false, false, false);
            EndRepaint();
            // Corners keep the 4-pixel blue frame.
            foreach (int[] p in new int[][] { new int[] { 11, 21 }, new int[] { 68, 21 }, new int[] { 11, 58 }, new int[] { 68, 58 } })
            {
                int c = Native.ReadTargetPixel(p[0], p[1]);
                Check.True(B(c) > 200 && G(c) < 50 && R(c) < 50, "frame at " + p[0] + "," + p[1] + ": " + c.ToString("X8"));
            }
            Check.True((Native.ReadTargetPixel(40, 40) & 0xFFFFFF) != 0, "the stretched middle is drawn");
            int outside = Native.ReadTargetPixel(5, 5);
            Check.Equal(0, outside & 0xFFFFFF, "outside the control");

            // The text sits at the content rectangle's corner (padding 4) with
            // the font's size; some of its pixels are red.
            Vector2 size = style.CalcSize("Hi", null);
            int red = 0;
            for (int y = 24; y < 24 + (int)(size.y - 8); y++)
                for (int x = 14; x < 14 + (int)(size.x - 8); x++)
                {
                    int c = Native.ReadTargetPixel(x, y);
                    if (R(c) > 200 && G(c) < 80 && B(c) < 80)
                        red++;
                }
            Check.True(red > 5, "red text pixels inside the text rectangle: " + red);
        }

        [Test]
        public static void NothingShowsOutsideAPushedClip()
        {
            GUIStyle style = FramedStyle(16);
            Native.ClearTarget(0f, 0f, 0f, 1f);
            Event evt = BeginRepaint();
            GUIClip.Push(evt, 7, new Rect(10, 10, 30, 30), Vector2.zero, Vector2.zero, false);
            style.Draw(new Rect(0, 0, 60, 60), false, false, false, false);
            GUIClip.Pop(evt, 7);
            EndRepaint();
            Check.True(B(Native.ReadTargetPixel(11, 11)) > 200, "inside the clip, the frame's corner");
            Check.True(G(Native.ReadTargetPixel(30, 30)) > 200, "inside the clip, the middle");
            foreach (int[] p in new int[][] { new int[] { 45, 20 }, new int[] { 20, 45 }, new int[] { 60, 60 } })
                Check.Equal(0, Native.ReadTargetPixel(p[0], p[1]) & 0xFFFFFF, "clipped away at " + p[0] + "," + p[1]);
        }

        [Test]
        public static void AQuadInAPushedClipLandsAtTheClipsOffsetAndStopsAtItsEdge()
        {
            GUIStyle style = new GUIStyle();
            style.normal.background = Native.MakeFramedTexture(16, 16, 0, Green, Green);
            Native.ClearTarget(0f, 0f, 0f, 1f);
            Event evt = BeginRepaint();
            GUIClip.Push(evt, 7, new Rect(10, 10, 30, 30), Vector2.zero, Vector2.zero, false);
            style.Draw(new Rect(0, 0, 10, 10), false, false, false, false);
            style.Draw(new Rect(25, 0, 20, 10), false, false, false, false);
            GUIClip.Pop(evt, 7);
            EndRepaint();
            for (int x = 8; x < 22; x++)
            {
                bool inside = x >= 10 && x <= 19;
                Check.Equal(inside, G(Native.ReadTargetPixel(x, 15)) > 200, "pixel " + x + " of the first quad");
            }
            Check.True(G(Native.ReadTargetPixel(38, 15)) > 200, "the second quad inside the clip");
            Check.Equal(0, Native.ReadTargetPixel(41, 15) & 0xFFFFFF, "and nothing of it beyond the clip's edge");
        }

        // Styles that nothing references once their call has begun, drawn
        // and measured 10,000 times while another thread forces collections
        // and runs finalizers: a style freed under its own call would be a
        // use after free (the sanitizer build reports it; elsewhere it may
        // crash or draw garbage).
        [Test]
        public static void StylesNothingReferencesOutliveTheirCallsWhileCollectionsRun()
        {
            int before = GC.CollectionCount(0);
            int stop = 0;
            Thread collector = new Thread(() =>
            {
                while (Volatile.Read(ref stop) == 0)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
            });
            collector.Start();
            Rect place = new Rect(2, 2, 40, 20);
            float sink = 0f;
            try
            {
                BeginRepaint();
                for (int i = 0; i < 10000; i++)
                {
                    switch (i % 8)
                    {
                        case 0: new GUIStyle().Draw(place, "draw", false, false, false, false); break;
                        case 1: new GUIStyle().DrawWithTextSelection(place, "select", 1, 3, Color.white, Color.blue, false, false, true, false); break;
                        case 2: new GUIStyle().DrawCursor(place, "cursor", 2, Color.white); break;
                        case 3: sink += new GUIStyle().CalcSize("size", null).x; break;
                        case 4: sink += new GUIStyle().CalcHeight("height", null, 30f); break;
                        case 5: { float min, max; new GUIStyle().CalcMinMaxWidth("width", null, out min, out max); sink += max; break; }
                        case 6: sink += new GUIStyle().GetCursorPixelPosition(place, "pixel", 3).x; break;
                        default: sink += new GUIStyle().lineHeight + new GUIStyle().GetCursorStringIndex(place, "index", new Vector2(10, 5)); break;
                    }
                }
                EndRepaint();
            }
            finally
            {
                Volatile.Write(ref stop, 1);
                collector.Join();
            }
            Check.True(GC.CollectionCount(0) > before + 1, "collections ran during the draws");
            Check.True(!float.IsNaN(sink), "every measure answered");
        }
    }
}
