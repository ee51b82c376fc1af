using System.Collections.Generic;
using NivexEngine;

namespace NivexGameTests.Showcase
{
    // A showcase that notes each empty clip area of its GUI passes: the pass's
    // event and whether the clip stack stood as before once the area closed.
    public class ClipProbe : SkinShowcase
    {
        const int kRepaint = 7;
        public List<string> clips = new List<string>();

        public override void EmptyClip()
        {
            Rect before = GUIClip.topmostRect;
            base.EmptyClip();
            clips.Add((Event.current.type == kRepaint ? "repaint" : "pass " + Event.current.type) +
                      (GUIClip.topmostRect == before ? " closed" : " left open"));
        }
    }
}
