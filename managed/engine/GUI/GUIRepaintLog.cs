using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Tells the native repaint log what each style draw and texture draw of
    // a repaint covers on the screen, while the log records (play scripts and
    // test hosts find controls by what they show). The rectangle is the
    // bounds of the four corners taken to the screen, so the clip stack and
    // the GUI matrix (scaled, rotated) are both in it. A draw wholly outside
    // the visible part of its clip area (a scroll view's hidden rows) shows
    // nothing and is left out. A control that takes presses (a button, a
    // toggle, a field, a grid's cells, a slider) marks its draws pressable,
    // so that checks can tell a fingertip's target from a caption; each
    // style draw also gives the GUI matrix's vertical scale, which turns its
    // font's size into pixels on the screen.
    internal static class GUIRepaintLog
    {
        const int kStyleDraw = 0;
        const int kTextureDraw = 1;

        // Set by a pressable control around its draws.
        internal static bool s_DrawsPressable;

        internal static void AddStyleDraw(Rect position, string text, Texture image, GUIStyle style, IntPtr nativeStyle)
        {
            // Only the repaint draws: other events draw nothing.
            Event evt = Event.current;
            if (evt == null || evt.type != 7 || !Visible(position))
                return;
            Rect screenRect = ScreenRect(position);
            Internal_Add(kStyleDraw, ref screenRect, text, style.name, nativeStyle, image, s_DrawsPressable, VerticalScale());
        }

        internal static void AddTextureDraw(Rect position, Texture image)
        {
            if (!Visible(position))
                return;
            Rect screenRect = ScreenRect(position);
            // A texture draw has no font whose size the scale would give.
            Internal_Add(kTextureDraw, ref screenRect, null, null, IntPtr.Zero, image, s_DrawsPressable, 0f);
        }

        // Whether the rectangle shares an area with the clip's visible part
        // (both in the clip area's own coordinates).
        static bool Visible(Rect position)
        {
            Rect visible = GUIClip.visibleRect;
            return position.xMin < visible.xMax && visible.xMin < position.xMax &&
                   position.yMin < visible.yMax && visible.yMin < position.yMax;
        }

        static Rect ScreenRect(Rect position)
        {
            Vector2 a = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.y));
            Vector2 b = GUIUtility.GUIToScreenPoint(new Vector2(position.xMax, position.y));
            Vector2 c = GUIUtility.GUIToScreenPoint(new Vector2(position.x, position.yMax));
            Vector2 d = GUIUtility.GUIToScreenPoint(new Vector2(position.xMax, position.yMax));
            float xMin = Math.Min(Math.Min(a.x, b.x), Math.Min(c.x, d.x));
            float yMin = Math.Min(Math.Min(a.y, b.y), Math.Min(c.y, d.y));
            float xMax = Math.Max(Math.Max(a.x, b.x), Math.Max(c.x, d.x));
            float yMax = Math.Max(Math.Max(a.y, b.y), Math.Max(c.y, d.y));
            return new Rect(xMin, yMin, xMax - xMin, yMax - yMin);
        }

        // How long one unit of the GUI's height is on the screen: the
        // matrix's scale, without the clip's offset.
        static float VerticalScale()
        {
            Vector2 a = GUIUtility.GUIToScreenPoint(new Vector2(0f, 0f));
            Vector2 b = GUIUtility.GUIToScreenPoint(new Vector2(0f, 1f));
            float dx = b.x - a.x, dy = b.y - a.y;
            return (float)Math.Sqrt(dx * dx + dy * dy);
        }

        internal static extern bool recording { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_Add(int kind, ref Rect screenRect, string text, string styleName, IntPtr nativeStyle, Texture image, bool pressable, float verticalScale);
    }
}
