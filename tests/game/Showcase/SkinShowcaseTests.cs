using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using NivexGameTests.Screens;

namespace NivexGameTests.Showcase
{
    public static class SkinShowcaseTests
    {
        // A showcase with the default windows in the Gallery, whose own one
        // is switched off.
        static SkinShowcase Make()
        {
            return Make<SkinShowcase>();
        }

        static T Make<T>() where T : SkinShowcase
        {
            Host.LoadLevel(Scenes.Gallery);
            GameObject gallery = GameObject.Find("Showcase");
            SkinShowcase galleryShowcase = (SkinShowcase)gallery.GetComponent(typeof(SkinShowcase));
            gallery.active = false;
            T showcase = new GameObject("Defaults").AddComponent<T>();
            showcase.skin = galleryShowcase.skin;
            Host.Frames(2);
            return showcase;
        }

        // The bar pieces drawn along the window's top.
        static int BarPieces(Rect window)
        {
            return Drawn.WithStyle("BarMiddle").FindAll(d => d.Where.x >= window.x && d.Where.xMax <= window.xMax &&
                                                             d.Where.y >= window.y && d.Where.y < window.y + 50f).Count;
        }

        // The windows drawn (the styles window's "Window" label shares their style).
        static int Windows()
        {
            return Drawn.WithStyle("window").FindAll(d => d.Text == "").Count;
        }

        [Test]
        public static void TheScriptComesFromTheShowcaseAssembly()
        {
            Check.Equal("Assembly-NivexScript", typeof(SkinShowcase).Assembly.GetName().Name, "its own assembly");
            Host.LoadLevel(Scenes.Gallery);
            Host.Frames(1);
            Check.True(GameObject.Find("Showcase").GetComponent(typeof(SkinShowcase)) != null,
                       "the Gallery's showcase found its script");
        }

        [Test]
        public static void EachBarHasAPiecePer22PixelsOfWidthPast152()
        {
            SkinShowcase showcase = Make();
            // window, width, pieces: Floor(width - 152) / 22
            Check.Equal(9, BarPieces(showcase.controlsRect), "window 0, 350 wide");
            Check.Equal(5, BarPieces(showcase.stylesRect), "window 1, 262 wide");
            Check.Equal(7, BarPieces(showcase.scrollerRect), "window 2, 306 wide");
            Check.Equal(9, BarPieces(showcase.switchesRect), "window 3, 350 wide");
            Check.Equal(9f, showcase.barSegments, "the last bar's count, a float");
            Check.Equal(111f, showcase.titleLeft, "the title ornaments round the middle: 175 - 64");
            Check.Equal(148f, showcase.titleMiddle, "175 - 27");
            Check.Equal(195f, showcase.titleRight, "175 + 20");
            Check.Equal(306f, showcase.ornamentAnchor, "the side ornaments' first value, the scroller's width");
        }

        // The pieces stand at the window's size less the fixed offsets:
        // corners from the switches window (350 x 500 at (0, 40)), sides
        // from the scroller's width (306, at (700, 40)) and 350.
        [Test]
        public static void OrnamentsStandAtTheWindowsSizeLessTheirOffsets()
        {
            Make();
            // style, x, y on the screen
            object[,] pieces = {
                { "TitleLeft", 111f, 58f }, { "TitleMiddle", 148f, 43f }, { "TitleRight", 195f, 52f },
                { "CornerUpper", 230f, 425f }, { "CornerLower", 236f, 457f },
                { "SideUpper", 1003f, 380f }, { "SideLower", 984f, 381f },
            };
            for (int row = 0; row < pieces.GetLength(0); ++row)
            {
                string style = (string)pieces[row, 0];
                List<Drawn> drawn = Drawn.WithStyle(style);
                Check.Equal(1, drawn.Count, style + " drawn once");
                Check.Equal(new Vector2((float)pieces[row, 1], (float)pieces[row, 2]),
                            new Vector2(drawn[0].Where.x, drawn[0].Where.y), style + "'s place");
            }
        }

        [Test]
        public static void SwitchingAWindowOffRemovesItFromTheNextPass()
        {
            SkinShowcase showcase = Make();
            Check.Equal(4, Windows(), "four windows");
            showcase.showStyles = false;
            Host.Frames(1);
            Check.Equal(3, Windows(), "three");
            Check.Equal(0, BarPieces(showcase.stylesRect), "the styles window's bar is gone");
            Check.Equal(9, BarPieces(showcase.switchesRect), "the switches stay");
            Check.True(Drawn.Shows("Styles"), "with the toggle that brings it back");
        }

        [Test]
        public static void ADragAnywhereInAWindowMovesIt()
        {
            SkinShowcase showcase = Make();
            // Below the title bar's pieces, right of the styles window: no
            // control of the column takes the press there.
            Drawn.Drag(660f, 152f, 40f, 20f, 4);
            Check.Equal(new Rect(540f, 160f, 350f, 510f), showcase.controlsRect, "window 0 moved by the drag");
            Check.Equal(new Rect(380f, 40f, 262f, 420f), showcase.stylesRect, "window 1 stays");
        }

        [Test]
        public static void TheSlidersReachOnePointOne()
        {
            SkinShowcase showcase = Make();
            // The controls window overlaps the scroller's slider.
            showcase.showControls = false;
            Host.Frames(1);
            Drawn thumb = Drawn.All().Find(d => d.Style.ToLowerInvariant() == "horizontalsliderthumb" &&
                                                d.Where.x >= showcase.scrollerRect.x);
            Check.True(thumb != null, "the scroller's slider is drawn");
            Drawn.Drag(thumb.Where.x + thumb.Where.width / 2f, thumb.Where.y + thumb.Where.height / 2f, 400f, 0f, 4);
            Check.Equal(1.1f, showcase.horizontalValue, "dragged past its end it reads the end: " +
                        string.Join(" / ", Drawn.All().FindAll(d => d.Style.ToLowerInvariant().Contains("slider")).ConvertAll(d => d.Style + d.Where).ToArray()));
        }

        // The controls window's text field and text area hand their edits
        // back and are drawn with their own literal again once the keyboard
        // is done.
        [Test]
        public static void ATextFieldEditIsBackToItsLiteralOnTheNextPass()
        {
            SkinShowcase showcase = Make();
            // The styles window shows a label of the field's style and text.
            showcase.showStyles = false;
            Host.Frames(1);
            foreach (string literal in new[] { "Text field", "Text area\nover two lines" })
            {
                List<Drawn> field = Drawn.WithText(literal);
                Check.Equal(1, field.Count, literal + " drawn once");
                field[0].Tap();
                Host.TypeOnKeyboard("Edited");
                Host.Frames(1);
                Check.Equal(1, Drawn.WithText("Edited").FindAll(d => d.Where == field[0].Where).Count,
                            literal + ": the typing is drawn in its place");
                Host.PressKeyboardDone();
                Host.Frames(2);
                Check.True(!Drawn.Shows("Edited"), literal + ": the edit is gone");
                Check.Equal(1, Drawn.WithText(literal).FindAll(d => d.Where == field[0].Where).Count,
                            literal + ": back in its place");
            }
        }

        // Four empty clip areas a pass, one after each window's place in the
        // order, whether the window is shown or not, each closed at once.
        [Test]
        public static void AnEmptyClipAreaFollowsEachWindowShownOrNot()
        {
            ClipProbe probe = Make<ClipProbe>();
            foreach (bool shown in new[] { true, false })
            {
                probe.showControls = probe.showStyles = probe.showScroller = shown;
                Host.Frames(1);
                probe.clips.Clear();
                Host.Frames(1);
                List<string> repaints = probe.clips.FindAll(c => c.StartsWith("repaint"));
                Check.Equal(4, repaints.Count, (shown ? "all shown" : "only window 3 shown") + ": " +
                            string.Join(" / ", probe.clips.ToArray()));
                Check.True(probe.clips.Count % 4 == 0 && probe.clips.TrueForAll(c => c.EndsWith(" closed")),
                           "four a pass, each closed: " + string.Join(" / ", probe.clips.ToArray()));
                Check.Equal(shown ? 4 : 1, Windows(), "the windows drawn");
            }
        }
    }
}
