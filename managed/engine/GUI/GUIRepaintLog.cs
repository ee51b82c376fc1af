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
    // nothing and is left out.
    internal static class GUIRepaintLog
    {
        const int kStyleDraw = 0;
        const int kTextureDraw = 1;

        internal static void AddStyleDraw(Rect position, string text, Texture image, GUIStyle style, IntPtr nativeStyle)
        {
            // Only the repaint draws: other events draw nothing.
            Event evt = Event.current;
            if (evt == null || evt.type != 7 || !Visible(position))
                return;
            Rect screenRect = ScreenRect(position);
            Internal_Add(kStyleDraw, ref screenRect, text, style.name, nativeStyle, image);
        }

        internal static void AddTextureDraw(Rect position, Texture image)
        {
            if (!Visible(position))
                return;
            Rect screenRect = ScreenRect(position);
            Internal_Add(kTextureDraw, ref screenRect, null, null, IntPtr.Zero, image);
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

        internal static extern bool recording { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_Add(int kind, ref Rect screenRect, string text, string styleName, IntPtr nativeStyle, Texture image);
    }
}
