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
            TapElement(hud.normalSpeedButton);
            Check.Equal("f,f; S/H/S; H; 1", State(hud), "normal again");
        }
    }
}
