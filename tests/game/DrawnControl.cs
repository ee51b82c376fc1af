using System.Globalization;
using NivexEngine;

namespace NivexGameTests
{
    // One draw of the GUI's last repaint: a style's (a control or label) or a
    // bare texture's, with the screen rectangle it covered (pixels, origin
    // top left, the GUI matrix applied). A control that takes presses (a
    // button, a toggle, a field) marks its own draws pressable: a label or a
    // picture drawn on it is not.
    public sealed class DrawnControl
    {
        public bool IsTexture;
        public Rect Rect;
        public string Text;
        public string Style;
        public string Image;
        public string Font;
        public bool Pressable;

        internal static DrawnControl Parse(string line)
        {
            string[] parts = line.Split('\x1f');
            return new DrawnControl {
                IsTexture = parts[0] == "texture",
                Rect = new Rect(Number(parts[1]), Number(parts[2]), Number(parts[3]), Number(parts[4])),
                Text = parts[5], Style = parts[6], Image = parts[7], Font = parts[8],
                Pressable = parts[9] == "pressable",
            };
        }

        static float Number(string text)
        {
            return float.Parse(text, CultureInfo.InvariantCulture);
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "{0} '{1}' {2} {3} {4}", IsTexture ? "texture" : Style,
                                 Text, Image, Rect, Font);
        }
    }
}
