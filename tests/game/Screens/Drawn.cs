using System.Collections.Generic;
using NivexEngine;

namespace NivexGameTests.Screens
{
    // One draw of the latest repaint, as the host reports it.
    public sealed class Drawn
    {
        public string Style;
        public string Text;
        public Rect Where;
        // Drawn by a control that takes presses, not a label or a picture.
        public bool Pressable;

        // The latest repaint's draws, in draw order.
        public static List<Drawn> All()
        {
            List<Drawn> all = new List<Drawn>();
            // A texture draw has the style "texture" and its image's name as text.
            foreach (DrawnControl control in Host.DrawnControls())
                all.Add(new Drawn {
                    Style = control.IsTexture ? "texture" : control.Style,
                    Text = control.IsTexture ? control.Image : control.Text,
                    Where = control.Rect,
                    Pressable = control.Pressable,
                });
            return all;
        }

        public static List<Drawn> WithStyle(string style)
        {
            return All().FindAll(d => d.Style == style);
        }

        public static List<Drawn> WithText(string text)
        {
            return All().FindAll(d => d.Text == text);
        }

        public static bool Shows(string text)
        {
            return WithText(text).Count > 0;
        }

        // A tap on the draw's centre: down in one frame, up in the next.
        public void Tap()
        {
            TapAt(Where.x + Where.width / 2f, Where.y + Where.height / 2f);
        }

        // At a point with the origin at the top left, as the GUI counts.
        public static void TapAt(float x, float y)
        {
            Host.Tap(x, Screen.height - y);
        }

        // A finger put down, moved by (dx, dy) over `steps` frames and lifted.
        public static void Drag(float x, float y, float dx, float dy, int steps)
        {
            Host.TouchDown(0, x, Screen.height - y);
            Host.Frames(1);
            for (int i = 1; i <= steps; ++i)
            {
                Host.TouchMove(0, x + dx * i / steps, Screen.height - (y + dy * i / steps));
                Host.Frames(1);
            }
            Host.TouchUp(0, x + dx, Screen.height - (y + dy));
            Host.Frames(1);
        }
    }
}
