using NivexEngine;
using NivexTests;

namespace NivexGameTests.Interaction
{
    // Taps that go between the GUI and the scene: the GUI sees each touch
    // before the mouse messages, so a tap a button takes, or one on a GUI
    // box, reaches no box behind it, and a tap beside every control reaches
    // the box under it, whatever the tap before pressed.
    public static class GUITapTests
    {
        static void TapCentre(Rect topLeft)
        {
            Host.Tap(topLeft.x + topLeft.width / 2f, Screen.height - (topLeft.y + topLeft.height / 2f));
        }

        [Test]
        public static void NoTapIsLostBetweenTheButtonsAndTheBoxes()
        {
            int[][] sizes = { new[] { 960, 640 }, new[] { 480, 320 } };
            foreach (int[] size in sizes)
            {
                Host.SetScreenSize(size[0], size[1]);
                using (GUITapScene scene = new GUITapScene())
                {
                    string at = size[0] + " x " + size[1] + ": ";
                    Host.Frames(2);
                    TapCentre(scene.Buttons.PressRect);
                    Check.Equal(1, scene.Buttons.Presses, at + "the button took the first tap");
                    Check.Equal(0, scene.Open.Downs + scene.Hidden.Downs, at + "no box under the button");
                    Host.Frames(10);

                    Vector3 open = scene.ScreenPoint(scene.Open);
                    Host.Tap(open.x, open.y);
                    Check.Equal(1, scene.Open.Downs, at + "the first tap on the box after the button");
                    Host.Frames(10);

                    TapCentre(scene.Buttons.CoverRect);
                    Check.Equal(1, scene.Buttons.Covers, at + "the button over the box took the tap");
                    Check.Equal(0, scene.Hidden.Downs, at + "the box behind the button heard nothing");

                    // Straight after the button, with no frame between.
                    Host.Tap(open.x, open.y);
                    Check.Equal(2, scene.Open.Downs, at + "the box again, right after the covering button");
                    TapCentre(scene.Buttons.PanelRect);
                    Check.Equal(0, scene.Paneled.Downs, at + "the box under the GUI box heard nothing");
                    Host.Tap(open.x, open.y);
                    Check.Equal(3, scene.Open.Downs, at + "the box again, right after the GUI box");
                    Check.Equal(0, scene.Hidden.Downs, at + "the covered box, never");
                }
            }
        }
    }
}
