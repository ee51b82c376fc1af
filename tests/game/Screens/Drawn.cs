using System.Collections.Generic;
using System.Globalization;
using NivexEngine;

namespace NivexGameTests.Screens
{
    // One draw of the latest repaint, as the host reports it.
    public sealed class Drawn
    {
        public string Style;
        public string Text;
        public Rect Where;

        // The latest repaint's draws, in draw order.
        public static List<Drawn> All()
        {
            List<Drawn> all = new List<Drawn>();
            foreach (string line in Host.DrawnEntries())
            {
                string[] parts = line.Split('|');
                all.Add(new Drawn {
                    Style = parts[0], Text = parts[1],
                    Where = new Rect(Number(parts[2]), Number(parts[3]), Number(parts[4]), Number(parts[5])),
                });
            }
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
            Host.TouchDown(0, x, Screen.height - y);
            Host.Frames(1);
            Host.TouchUp(0, x, Screen.height - y);
            Host.Frames(1);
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

        static float Number(string text)
        {
            return float.Parse(text, CultureInfo.InvariantCulture);
        }
    }
}
