using System;
using NivexEngine;
using NivexGameTests.Interaction;
using NivexTests;

namespace NivexGameTests.Hud
{
    // The chapter's own HUD and pause menu, driven by taps as a player
    // drives them.
    public static class HudSpeedTests
    {
        public static void TapElement(GUIElement element)
        {
            Rect r = element.GetScreenRect(null);
            Host.Tap(r.x + r.width / 2f, r.y + r.height / 2f);
        }

        // A drawn control of that text, tapped at its middle.
        public static void TapDrawn(string text)
        {
            Host.Frames(1);
            DrawnControl control = Array.Find(Host.DrawnControls(), c => c.Text == text && !c.IsTexture);
            Check.True(control != null, "'" + text + "' is drawn: " +
                                            string.Join(" / ", Array.ConvertAll(Host.DrawnControls(), c => c.ToString())));
            Host.Tap(control.Rect.x + control.Rect.width / 2f,
                     Screen.height - (control.Rect.y + control.Rect.height / 2f));
        }

        static string State(HudDisplay hud)
        {
            Func<Behaviour, string> shown = b => b.enabled ? "S" : "H";
            return string.Format("{0},{1}; {2}/{3}/{4}; {5}; {6}", hud.paused ? "t" : "f", hud.fastForward ? "t" : "f",
                                 shown(hud.pauseButton), shown(hud.normalSpeedButton), shown(hud.fastForwardButton),
                                 shown(hud.pausedSign), Time.timeScale);
        }

        // Tap by tap: paused and fast; the pause, normal and fast buttons;
        // the pause menu; the time scale.
        [Test]
        public static void TheSpeedButtonsMoveThroughTheirStates()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            HudDisplay hud = HudDisplay.Instance;
            Check.Equal("f,f; S/H/S; H; 1", State(hud), "start");
            // The normal-speed button has a place of its own, apart from
            // fast forward's (the two read alike in one place), and the tap
            // that starts fast forward does not also end it.
            Rect fastPlace = hud.fastForwardButton.GetScreenRect(null);
            Rect normalPlace = hud.normalSpeedButton.GetScreenRect(null);
            Check.True(!Overlap(fastPlace, normalPlace) && !Overlap(normalPlace, hud.pauseButton.GetScreenRect(null)),
                       "apart: " + normalPlace + " from " + fastPlace + " and the pause");
            TapElement(hud.fastForwardButton);
            Check.Equal("f,t; S/S/H; H; 3", State(hud), "fast");
            TapElement(hud.pauseButton);
            Check.Equal("t,f; H/H/H; S; 0", State(hud), "paused");

            // With the menu open the hidden buttons take no taps (not even
            // their sound).
            SoundCueRecorder sounds = hud.gameObject.AddComponent<SoundCueRecorder>();
            TapElement(hud.normalSpeedButton);
            TapElement(hud.pauseButton);
            Check.Equal("t,f; H/H/H; S; 0", State(hud), "the menu is open");
            Check.Equal("", sounds.Heard, "no button pressed");

            TapDrawn(((PauseMenu)hud.pausedSign).resumeCaption);
            Check.Equal("t,f; S/S/H; H; 0", State(hud), "resumed: still paused");
            // The way on is drawn in its own place, and a tap there takes
            // it; fast forward's place, empty now, does nothing.
            Rect normal = hud.normalSpeedButton.GetScreenRect(null);
            Check.True(Near(normal, normalPlace), "shown in its place: " + normal + ", " + normalPlace);
            Host.Tap((fastPlace.x + fastPlace.width / 2f), (fastPlace.y + fastPlace.height / 2f));
            Check.Equal("t,f; S/S/H; H; 0", State(hud), "fast forward's place is empty");
            Host.Tap((normalPlace.x + normalPlace.width / 2f), (normalPlace.y + normalPlace.height / 2f));
            Check.Equal("f,f; S/H/S; H; 1", State(hud), "normal again");
        }

        static bool Near(Rect a, Rect b)
        {
            return Mathf.Abs(a.x - b.x) <= 0.5f && Mathf.Abs(a.y - b.y) <= 0.5f &&
                   Mathf.Abs(a.width - b.width) <= 0.5f && Mathf.Abs(a.height - b.height) <= 0.5f;
        }

        static bool Overlap(Rect a, Rect b)
        {
            return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
        }

        // The three buttons are a fingertip's 44 pixels on the phone's
        // 480 x 320 (the test host's window; the plays measure the other
        // sizes), and none reaches under the pause menu's panel, where fast
        // forward stays shown.
        [Test]
        public static void TheButtonsAreFingerSizedAndClearOfThePausePanel()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            HudDisplay hud = HudDisplay.Instance;
            TapElement(hud.pauseButton);
            PauseMenu menu = (PauseMenu)hud.pausedSign;
            Matrix4x4 canvas = ScreenBase.CanvasMatrix();
            Vector3 topLeft = canvas.MultiplyPoint(new Vector3(menu.panelRect.xMin, menu.panelRect.yMin, 0f));
            Vector3 bottomRight = canvas.MultiplyPoint(new Vector3(menu.panelRect.xMax, menu.panelRect.yMax, 0f));
            Rect panel = new Rect(topLeft.x, Screen.height - bottomRight.y, bottomRight.x - topLeft.x,
                                  bottomRight.y - topLeft.y);
            foreach (GUIElement button in new[] { hud.pauseButton, hud.normalSpeedButton, hud.fastForwardButton })
            {
                Rect r = button.GetScreenRect(null);
                Check.True(Mathf.Abs(r.width - 44f) <= 0.5f && Mathf.Abs(r.height - 44f) <= 0.5f, button.name + ": " + r);
                Check.True(!Overlap(r, panel), button.name + " " + r + " clear of the panel " + panel);
            }
        }
    }
}
