using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using Object = NivexEngine.Object;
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

            string paused = TextTable.GetText(DictKey.PausedHint);
            Check.Equal("", hud.hintText.text, "the menu says it is paused");
            TapDrawn(((PauseMenu)hud.pausedSign).resumeCaption);
            Check.Equal("t,f; S/S/H; H; 0", State(hud), "resumed: still paused");
            // The strip says so, and stays while the game waits; a second
            // pause takes it under the menu, whose close brings it back.
            Host.Frames(1);
            Check.Equal(paused, hud.hintText.text, "the menu closed: the strip says how to go on");
            Check.Equal(paused, hud.hintShadow.text, "and its shadow");
            // Longer than a hint's time at the host's 30 frames a second.
            Host.Frames(Mathf.CeilToInt(HudDisplay.HintSeconds * 30f) + 30);
            Check.Equal(paused, hud.hintText.text, "it stays while paused");
            TapElement(hud.pauseButton);
            Check.Equal("", hud.hintText.text, "paused again: the menu is open");
            TapDrawn(((PauseMenu)hud.pausedSign).resumeCaption);
            Host.Frames(1);
            Check.Equal(paused, hud.hintText.text, "closed again");
            // The way on is drawn in its own place, and a tap there takes
            // it; fast forward's place, empty now, does nothing.
            Rect normal = hud.normalSpeedButton.GetScreenRect(null);
            Check.True(Near(normal, normalPlace), "shown in its place: " + normal + ", " + normalPlace);
            Host.Tap((fastPlace.x + fastPlace.width / 2f), (fastPlace.y + fastPlace.height / 2f));
            Check.Equal("t,f; S/S/H; H; 0", State(hud), "fast forward's place is empty");
            Host.Tap((normalPlace.x + normalPlace.width / 2f), (normalPlace.y + normalPlace.height / 2f));
            Check.Equal("f,f; S/H/S; H; 1", State(hud), "normal again");
            Check.True(hud.hintText.text == "" && hud.hintShadow.text == "", "going on clears the strip");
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

        // What a control shows of itself: the part of its texture that
        // covers (alpha at least a half), as the element stretches the
        // texture over its screen rectangle (pixels, y up).
        static Rect Face(GUITexture element)
        {
            Rect box = element.GetScreenRect(null);
            Texture2D texture = (Texture2D)element.texture;
            int w = texture.width, h = texture.height;
            Color[] texels = texture.GetPixels();
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (texels[y * w + x].a >= 0.5f)
                    {
                        x0 = Mathf.Min(x0, x);
                        y0 = Mathf.Min(y0, y);
                        x1 = Mathf.Max(x1, x);
                        y1 = Mathf.Max(y1, y);
                    }
            if (x1 < 0)
                return new Rect(box.x, box.y, 0f, 0f);
            return Rect.MinMaxRect(box.x + box.width * x0 / w, box.y + box.height * y0 / h,
                                   box.x + box.width * (x1 + 1) / w, box.y + box.height * (y1 + 1) / h);
        }

        // The HUD's controls are the elements it takes taps on.
        static GUITexture[] Controls(HudDisplay hud)
        {
            List<GUITexture> controls = new List<GUITexture>();
            foreach (FieldInfo field in typeof(HudDisplay).GetFields())
            {
                if (field.FieldType != typeof(GUIElement))
                    continue;
                GUIElement element = (GUIElement)field.GetValue(hud);
                Check.True(element is GUITexture, field.Name + " is a control with a face: " + element);
                controls.Add((GUITexture)element);
            }
            Check.True(controls.Count >= 3, "the pause and speed controls: " + controls.Count);
            return controls.ToArray();
        }

        // The pause menu's panel on the canvas (y up), as the menu's GUI
        // matrix places it on the screen.
        static Rect PausePanel(PauseMenu menu)
        {
            Matrix4x4 canvas = ScreenBase.CanvasMatrix();
            Vector3 topLeft = canvas.MultiplyPoint(new Vector3(menu.panelRect.xMin, menu.panelRect.yMin, 0f));
            Vector3 bottomRight = canvas.MultiplyPoint(new Vector3(menu.panelRect.xMax, menu.panelRect.yMax, 0f));
            float toCanvas = 960f / Screen.width;
            return new Rect(topLeft.x * toCanvas, (Screen.height - bottomRight.y) * toCanvas,
                            (bottomRight.x - topLeft.x) * toCanvas, (bottomRight.y - topLeft.y) * toCanvas);
        }

        // An element's rectangle in units of the 960 x 640 canvas (y up) as a
        // screen of Screen's size draws it: a texture is placed and sized in
        // viewport units, a text is placed so and sized in the pixels of the
        // font the screen's width chose. (The host's window may be smaller
        // than the screen it stands for.)
        static Rect OnCanvas(GUIElement element, Rect rect)
        {
            Rect window = Camera.main.pixelRect;
            float toCanvas = 960f / window.width;
            if (!(element is GUIText))
                return new Rect(rect.x * toCanvas, rect.y * toCanvas, rect.width * toCanvas, rect.height * toCanvas);
            Vector3 at = element.transform.position;
            float fromScreen = 960f / Screen.width;
            return new Rect(at.x * 960f + (rect.x - at.x * window.width) * fromScreen,
                            at.y * 640f + (rect.y - at.y * window.height) * fromScreen, rect.width * fromScreen,
                            rect.height * fromScreen);
        }

        static Rect OnCanvas(GUIElement element)
        {
            return OnCanvas(element, element.GetScreenRect(null));
        }

        // Every chapter's HUD controls at the phone's 480 x 320 and at
        // 960 x 640, as drawn: each face at least a fingertip's 88 units of
        // the 960 x 640 canvas (44 pixels on the phone), the whole face
        // taking taps, no control's box on another's, on an icon or on a
        // number beside one (each as wide as a long game makes it), and none
        // under the pause menu's panel, where fast forward stays shown.
        [Test]
        public static void EveryChaptersHudControlsAreFingerSizedWholeAndApart()
        {
            PhoneLevel.WithTutorialDone(() =>
            {
                foreach (int[] size in new[] { new[] { 480, 320 }, new[] { 960, 640 } })
                {
                    Host.SetScreenSize(size[0], size[1]);
                    for (int chapter = 0; chapter < ScreenTables.ChapterCount; ++chapter)
                    {
                        Host.LoadLevel(Scenes.ChapterPrefix + chapter.ToString("D" + Scenes.ChapterDigits));
                        Host.Frames(1);
                        HudDisplay hud = HudDisplay.Instance;
                        hud.money = 99999;
                        hud.RefreshTexts();
                        hud.ShowCost(-9999f);
                        string where = Application.loadedLevelName + " at " + Screen.width + "x" + Screen.height + ": ";
                        // The purse and the cost preview stand apart, a gap
                        // between them, the cost's minus clear of the gold.
                        Rect purse = OnCanvas(hud.moneyText), cost = OnCanvas(hud.costText);
                        Check.True(cost.xMin - purse.xMax >= 16f,
                                   where + "the gold " + purse + " and the cost " + cost + " stand apart");
                        GUITexture[] controls = Controls(hud);
                        List<GUIElement> others = new List<GUIElement>();
                        foreach (Object found in Object.FindObjectsOfType(typeof(GUITexture)))
                        {
                            if (System.Array.IndexOf(controls, found) < 0)
                                others.Add((GUIElement)found);
                        }
                        others.AddRange(new GUIElement[] { hud.moneyText, hud.livesText, hud.enemiesText, hud.costText });
                        foreach (GUITexture control in controls)
                        {
                            Rect drawn = Face(control);
                            Rect face = OnCanvas(control, drawn);
                            Rect box = OnCanvas(control);
                            string what = where + control.name + " face " + face + ", box " + box;
                            Check.True(face.width >= 88f && face.height >= 88f, what + ": under 88 units");
                            bool shown = control.enabled;
                            control.enabled = true;
                            float midX = drawn.x + drawn.width / 2f, midY = drawn.y + drawn.height / 2f;
                            foreach (Vector2 edge in new[] { new Vector2(drawn.xMin + 0.5f, midY),
                                                             new Vector2(drawn.xMax - 0.5f, midY),
                                                             new Vector2(midX, drawn.yMin + 0.5f),
                                                             new Vector2(midX, drawn.yMax - 0.5f) })
                                Check.True(control.HitTest(new Vector3(edge.x, edge.y, 0f)), what + ": no tap at " + edge);
                            control.enabled = shown;
                            foreach (GUITexture other in controls)
                                Check.True(other == control || !Overlap(box, OnCanvas(other)), what + " on " + other.name);
                            foreach (GUIElement other in others)
                                Check.True(!Overlap(box, OnCanvas(other)), what + " on " + other.name + " " + OnCanvas(other));
                        }
                        TapElement(hud.pauseButton);
                        Rect panel = PausePanel((PauseMenu)hud.pausedSign);
                        foreach (GUITexture control in controls)
                            Check.True(!Overlap(OnCanvas(control), panel),
                                       where + control.name + " " + OnCanvas(control) + " clear of the panel " + panel);
                    }
                }
            });
        }

        // Each line the hint strip says, at the phone's 480 x 320 and at
        // 960 x 640, in every language, in every chapter with a guard on
        // every spot: whole on the screen in one or two lines, on its
        // backdrop, the backdrop clear of every spot's tap box and every
        // guard's figure; during the tutorial's steps clear of its box too.
        [Test]
        public static void EveryHintLineStandsOnItsBackdropWholeAndClearOfSpotsAndGuards()
        {
            PersistentGameState state = PersistentGameState.Instance;
            try
            {
                foreach (int[] size in new[] { new[] { 480, 320 }, new[] { 960, 640 } })
                    foreach (Language language in new[] { Language.English, Language.Deutsch })
                        foreach (string chapter in new[] { "00", "01", "02" })
                            foreach (bool tutorial in chapter == "00" ? new[] { false, true } : new[] { false })
                            {
                                Host.SetScreenSize(size[0], size[1]);
                                state.CurrentData = language;
                                state.progress.tutorialPending = tutorial;
                                Host.LoadLevel(Scenes.ChapterPrefix + chapter);
                                Host.Frames(1);
                                HudDisplay hud = HudDisplay.Instance;
                                foreach (BuildSpot spot in Object.FindObjectsOfType(typeof(BuildSpot)))
                                    spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 0), BuildSpot.PlaceRestore);
                                Host.Frames(1);
                                List<string> lines = new List<string>(TextTable.GetLines(DictKey.SpecialReady));
                                lines.Add(TextTable.GetText(DictKey.SpecialCharging));
                                lines.Add(TextTable.GetText(DictKey.PausedHint));
                                foreach (string line in lines)
                                {
                                    string what = size[0] + "x" + size[1] + " " + language + " " + chapter +
                                                  (tutorial ? " tutorial" : "") + " '" + line + "'";
                                    hud.ShowHint(line);
                                    Host.Frames(1);
                                    Rect text = hud.hintText.GetScreenRect(null);
                                    Check.True(text.xMin >= 0f && text.xMax <= Screen.width && text.yMin >= 0f &&
                                                   text.yMax <= Screen.height,
                                               what + ": whole on the screen " + text);
                                    Check.True(hud.hintText.text.Split('\n').Length <= 2, what + ": on two lines at most");
                                    Check.True(hud.hintBackdrop.enabled, what + ": its backdrop shows");
                                    Rect back = hud.hintBackdrop.GetScreenRect(null);
                                    Check.True(back.xMin <= text.xMin && back.xMax >= text.xMax && back.yMin <= text.yMin &&
                                                   back.yMax >= text.yMax,
                                               what + ": the backdrop " + back + " under the letters " + text);
                                    foreach (Rect covered in ThingsTheStripMustNotCover())
                                        Check.True(!(back.xMin < covered.xMax && covered.xMin < back.xMax &&
                                                     back.yMin < covered.yMax && covered.yMin < back.yMax),
                                                   what + ": the strip " + back + " clear of " + covered);
                                }
                                hud.ShowHint(string.Empty);
                                Host.Frames(1);
                                Check.True(!hud.hintBackdrop.enabled, "no line, no backdrop");
                            }
            }
            finally
            {
                state.CurrentData = Language.English;
                state.progress.tutorialPending = true;
            }
        }

        // Each spot's tap box and each guard's figure (12 units round its
        // model), and the tutorial's box while it runs, in screen pixels.
        static List<Rect> ThingsTheStripMustNotCover()
        {
            List<Rect> things = new List<Rect>();
            Camera view = Camera.main;
            foreach (BuildSpot spot in Object.FindObjectsOfType(typeof(BuildSpot)))
            {
                things.Add(ScreenRect(view, spot.TapDetector.collider.bounds));
                if (spot.Guard != null)
                    things.Add(ScreenRect(view, new Bounds(spot.Guard.transform.position, Vector3.one * 12f)));
            }
            Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
            if (tutorial != null && tutorial.enabled && tutorial.gameObject.active)
                things.Add(tutorial.ScreenBoxRect());
            return things;
        }

        static Rect ScreenRect(Camera view, Bounds b)
        {
            Vector3 lo = view.WorldToScreenPoint(b.min), hi = view.WorldToScreenPoint(b.max);
            return Rect.MinMaxRect(Mathf.Min(lo.x, hi.x), Mathf.Min(lo.y, hi.y), Mathf.Max(lo.x, hi.x), Mathf.Max(lo.y, hi.y));
        }
    }
}
