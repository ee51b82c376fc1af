using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // Every page of the menu's screens, of a level's pause menu and of the
    // intro's story as drawn, in English and in German: no two drawn controls
    // overlap (a text over its shadow, a control at a picture's own place, a
    // picture round what it holds and a button's face drawn on it excepted), each text fits its rectangle
    // at its style's size, each switch stands level with its label, and every
    // control a finger presses is drawn a fingertip's size, inside its tap box
    // and apart from the next, no text stands within 8 units of the page's
    // edge, every title stands in the page's middle and every figure (a
    // value alone or after its caption) has digits 11 px high at least, as
    // the HUD's are, at the phone's size and the canvas's own.
    public static class LayoutSweepTests
    {
        // How far a switch's middle may stand from its label's, in canvas units.
        const float SwitchSlack = 4f;
        // Rounding of the scaled rectangles, in canvas units.
        const float Slack = 1f;
        // The room every text keeps from the page's edges, in canvas units.
        const float EdgeMargin = 8f;
        // How far a title's middle may stand from the page's, in window pixels.
        const float TitleSlack = 2f;
        static readonly string[] TitleStyles = { ScreenStyles.Title, MenuStyles.TutorialTitle };

        sealed class Page
        {
            public string Name;
            public Action Show;
        }

        static readonly Language[] Languages = { Language.English, Language.Deutsch };
        // The phone's screen and the canvas's own size.
        static readonly int[][] Sizes = { new[] { 480, 320 }, new[] { 960, 640 } };

        static void Show(ScreenId id)
        {
            ScreenSwitcher.Instance.ShowScreen(id);
            Host.Frames(2);
        }

        static List<Page> MenuPages()
        {
            List<Page> pages = new List<Page>();
            pages.Add(new Page { Name = "main menu", Show = () => {
                MenuKit.State.progress.runPending = true;
                Show(ScreenId.MainMenuScreen);
                MenuKit.Screen<MainMenuScreen>().StopAllCoroutines();
                MenuKit.Screen<MainMenuScreen>().showCaptions = true;
                Host.Frames(2);
            } });
            foreach (OptionsPage page in new[] { OptionsPage.Settings, OptionsPage.HelpMenu, OptionsPage.Texts,
                                                 OptionsPage.SubTexts, OptionsPage.SubSlides, OptionsPage.SubNotes,
                                                 OptionsPage.SubTutorial, OptionsPage.SubTutorialMore })
            {
                OptionsPage shown = page;
                pages.Add(new Page { Name = "options " + shown, Show = () => {
                    Show(ScreenId.OptionsScreen);
                    MenuKit.Screen<OptionsScreen>().page = shown;
                    Host.Frames(3);
                } });
            }
            // Each paged help page on its last page, whose button says it turns
            // to the first.
            foreach (OptionsPage page in new[] { OptionsPage.SubSlides, OptionsPage.SubNotes, OptionsPage.SubTutorial,
                                                 OptionsPage.SubTutorialMore })
            {
                OptionsPage shown = page;
                pages.Add(new Page { Name = "options " + shown + ", last page", Show = () => {
                    Show(ScreenId.OptionsScreen);
                    OptionsScreen options = MenuKit.Screen<OptionsScreen>();
                    // As the help menu's buttons open it: the tutorial's
                    // full-screen area gone with the last page shown.
                    options.areaRect = options.savedAreaRect;
                    options.page = shown;
                    options.slideIndex = 2;
                    options.stepIndex = shown == OptionsPage.SubTutorial ? OptionsScreen.TutorialSteps - 1 : 2;
                    options.step2Index = 9;
                    Host.Frames(3);
                } });
            }
            // A new profile's tutorial on its last page, whose button ends it.
            pages.Add(new Page { Name = "first tutorial, last page", Show = () => {
                MenuKit.State.progress.showTutorial = true;
                Show(ScreenId.OptionsScreen);
                OptionsScreen options = MenuKit.Screen<OptionsScreen>();
                options.page = OptionsPage.SubTutorial;
                options.stepIndex = OptionsScreen.TutorialSteps - 1;
                Host.Frames(3);
            } });
            pages.Add(new Page { Name = "awards", Show = () => {
                // The profile past its first tutorial again.
                MenuKit.State.progress.showTutorial = false;
                MenuKit.Screen<OptionsScreen>().stepIndex = 0;
                MenuKit.Screen<OptionsScreen>().slideIndex = 0;
                MenuKit.Screen<OptionsScreen>().step2Index = 8;
                for (int i = 0; i < MenuKit.State.progress.achievements.Length; ++i)
                    MenuKit.State.progress.achievements[i] = true;
                Show(ScreenId.AchievementsScreen);
            } });
            foreach (int state in new[] { 4, 0, 2, 1 })
            {
                int shown = state;
                pages.Add(new Page { Name = "profiles " + shown, Show = () => {
                    Show(ScreenId.ProfileScreen);
                    ProfileScreen profiles = MenuKit.Screen<ProfileScreen>();
                    profiles.state = shown;
                    profiles.confirmDelete = shown == 1;
                    profiles.deleteName = "Ann";
                    // The widest best score a run makes.
                    MenuKit.State.progress.bestScore = 99999;
                    Host.Frames(2);
                } });
            }
            foreach (bool connect in new[] { false, true })
            {
                bool step = connect;
                pages.Add(new Page { Name = "creation" + (step ? ", connect" : ""), Show = () => {
                    Show(ScreenId.ProfileScreen);
                    ProfileScreen profiles = MenuKit.Screen<ProfileScreen>();
                    profiles.state = 5;
                    profiles.connectStep = step;
                    Host.Frames(2);
                } });
            }
            pages.Add(new Page { Name = "chapters", Show = () => {
                MenuKit.State.progress.completedStages = new[] { 3, 3, 0 };
                Show(ScreenId.LevelSelectScreen);
            } });
            foreach (bool startPage in new[] { false, true })
            {
                bool start = startPage;
                pages.Add(new Page { Name = start ? "start" : "stages", Show = () => {
                    Show(ScreenId.LevelSelectScreen);
                    LevelSelectScreen levels = MenuKit.Screen<LevelSelectScreen>();
                    levels.selectedChapter = 1;
                    // The chapter's stages all won, the widest best on each card.
                    for (int stage = 0; stage < ProgressRecord.StageCount; ++stage)
                        MenuKit.State.progress.stageBestScores[ProgressRecord.StageCount + stage] = 99999;
                    levels.showStages = true;
                    levels.showStartPage = start;
                    Host.Frames(2);
                } });
            }
            pages.Add(new Page { Name = "upgrades", Show = () => Show(ScreenId.UpgradeScreen) });
            // A plus the points cannot pay, its note in its row.
            pages.Add(new Page { Name = "upgrades, a plus short of points", Show = () => {
                MenuKit.State.progress.bonusPoints = 10;
                Show(ScreenId.UpgradeScreen);
                Drawn.WithStyle(UpgradeTexts.PlusStyle)[0].Tap();
                Host.Frames(1);
            } });
            // A minus with nothing to take back, its note in its row.
            pages.Add(new Page { Name = "upgrades, a minus with nothing pending", Show = () => {
                Show(ScreenId.UpgradeScreen);
                Drawn.WithStyle(UpgradeTexts.MinusStyle)[0].Tap();
                Host.Frames(1);
            } });
            return pages;
        }

        // The results of a won run (with a new award), a lost one and the
        // game's end, then the story pages a won run leads through: the
        // screen the menu opened on for the run it booked, its page set by
        // hand.
        static List<Page> ResultsPages()
        {
            List<Page> pages = new List<Page>();
            foreach (string outcome in new[] { "won", "lost", "completed" })
            {
                string shown = outcome;
                pages.Add(new Page { Name = "results " + shown, Show = () => {
                    ResultsScreen results = Results(false);
                    results.won = shown != "lost";
                    results.gameCompleted = shown == "completed";
                    results.newAchievement = LongestAward(results);
                    Host.Frames(2);
                } });
            }
            foreach (string story in new[] { "chapter text", "final text", "story lines" })
            {
                string shown = story;
                pages.Add(new Page { Name = "results " + shown, Show = () => {
                    ResultsScreen results = Results(true);
                    results.chapterTextPage = shown == "chapter text";
                    results.finalTextPage = shown == "final text";
                    results.storyLinesPage = shown == "story lines";
                    Host.Frames(2);
                } });
            }
            return pages;
        }

        // The award whose name takes the most room in the label it is drawn
        // in: the page must hold the longest one a run can earn.
        static int LongestAward(ResultsScreen results)
        {
            GUIStyle label = results.skin != null ? results.skin.label : GUI.skin.label;
            int longest = 0;
            float widest = 0f;
            for (int i = 0; i < results.achievementNames.Length; ++i)
            {
                float width = label.CalcSize(new GUIControlContent(results.achievementNames[i])).x;
                if (width > widest)
                {
                    widest = width;
                    longest = i;
                }
            }
            return longest;
        }

        static ResultsScreen Results(bool story)
        {
            Check.True(MenuKit.Current is ResultsScreen, "the results come first");
            ResultsScreen results = MenuKit.Screen<ResultsScreen>();
            results.showStory = story;
            results.chapterTextPage = results.finalTextPage = results.storyLinesPage = false;
            return results;
        }

        static GUISkin SkinOf(Behaviour screen)
        {
            MainMenuScreen menu = screen as MainMenuScreen;
            if (menu != null)
                return menu.chapterSkin;
            ScreenBase page = screen as ScreenBase;
            return page != null ? page.skin : null;
        }

        static Rect Canvas(Rect where)
        {
            float sx = NivexEngine.Screen.width / ScreenBase.CanvasWidth;
            float sy = NivexEngine.Screen.height / ScreenBase.CanvasHeight;
            return new Rect(where.x / sx, where.y / sy, where.width / sx, where.height / sy);
        }

        static bool Overlap(Rect a, Rect b)
        {
            return a.x + Slack < b.x + b.width && b.x + Slack < a.x + a.width && a.y + Slack < b.y + b.height &&
                   b.y + Slack < a.y + a.height;
        }

        static bool Holds(Rect outer, Rect inner)
        {
            return inner.x + Slack >= outer.x && inner.y + Slack >= outer.y &&
                   inner.x + inner.width <= outer.x + outer.width + Slack &&
                   inner.y + inner.height <= outer.y + outer.height + Slack;
        }

        static bool Same(Rect a, Rect b)
        {
            return Math.Abs(a.x - b.x) < Slack && Math.Abs(a.y - b.y) < Slack &&
                   Math.Abs(a.width - b.width) < Slack && Math.Abs(a.height - b.height) < Slack;
        }

        static readonly string[] ShadowStyles = { ScreenStyles.Shadow, MenuStyles.CaptionShadow, MenuStyles.LineShadow };

        // One text drawn twice at one place, once in a shadow's style.
        static bool TextOverShadow(Drawn a, Drawn b)
        {
            return a.Text == b.Text &&
                   (Array.IndexOf(ShadowStyles, a.Style) >= 0 || Array.IndexOf(ShadowStyles, b.Style) >= 0) &&
                   Same(Canvas(a.Where), Canvas(b.Where));
        }

        static string Describe(Drawn drawn)
        {
            Rect r = Canvas(drawn.Where);
            return "'" + drawn.Text + "' (" + drawn.Style + ") at " + Math.Round(r.x) + "," + Math.Round(r.y) + " " +
                   Math.Round(r.width) + "x" + Math.Round(r.height);
        }

        // Every draw after the button up to the one at `last` lies inside
        // it, and none of them takes presses of its own.
        static bool DrawnOnAtOnce(List<Drawn> drawn, int button, int last)
        {
            Rect face = Canvas(drawn[button].Where);
            for (int k = button + 1; k <= last; ++k)
            {
                if (drawn[k].Pressable || !Holds(face, Canvas(drawn[k].Where)))
                    return false;
            }
            return true;
        }

        // The page's faults, one line each.
        static List<string> Faults(string page, GUISkin skin)
        {
            List<string> faults = new List<string>();
            List<Drawn> drawn = Drawn.All().FindAll(d => {
                Rect r = Canvas(d.Where);
                // The background covers the canvas; controls without a size draw nothing.
                return r.width > Slack && r.height > Slack &&
                       !(r.width >= ScreenBase.CanvasWidth - Slack && r.height >= ScreenBase.CanvasHeight - Slack);
            });
            if (drawn.Count == 0)
                faults.Add(page + ": nothing drawn but the background");
            for (int i = 0; i < drawn.Count; ++i)
            {
                Rect a = Canvas(drawn[i].Where);
                for (int j = i + 1; j < drawn.Count; ++j)
                {
                    Rect b = Canvas(drawn[j].Where);
                    if (!Overlap(a, b) || TextOverShadow(drawn[i], drawn[j]))
                        continue;
                    bool pictureHolds = (drawn[i].Style == MenuKit.Textures && Holds(a, b)) ||
                                        (drawn[j].Style == MenuKit.Textures && Holds(b, a));
                    // A button's face drawn on it at once, inside it: its
                    // pictures and the lines it adds (a won stage's mark and
                    // best score on its card).
                    bool faceOnButton = drawn[i].Pressable && drawn[i].Style != MenuKit.Textures &&
                                        DrawnOnAtOnce(drawn, i, j);
                    if (!pictureHolds && !faceOnButton)
                        faults.Add(page + ": " + Describe(drawn[i]) + " overlaps " + Describe(drawn[j]));
                }
                if (drawn[i].Style == MenuKit.Textures || drawn[i].Text.Length == 0)
                    continue;
                GUIStyle style = skin != null ? skin.FindStyle(drawn[i].Style) : null;
                if (style == null)
                {
                    faults.Add(page + ": " + Describe(drawn[i]) + " in a style its skin lacks");
                    continue;
                }
                GUIControlContent content = new GUIControlContent(drawn[i].Text);
                // A wrapping style breaks its lines at the rectangle's width.
                Vector2 size = style.CalcSize(content);
                if (style.wordWrap)
                    size = new Vector2(a.width, style.CalcHeight(content, a.width));
                if (size.x > a.width + Slack || size.y > a.height + Slack)
                    faults.Add(page + ": " + Describe(drawn[i]) + " needs " + Math.Round(size.x) + "x" +
                               Math.Round(size.y));
                // A wrapping style breaks a word too long for its line inside
                // the word ("Überspringe" over "n"): each word fits a line.
                if (style.wordWrap)
                    foreach (string word in drawn[i].Text.Split(' ', '\n'))
                    {
                        float wordWidth = style.CalcSize(new GUIControlContent(word)).x;
                        if (wordWidth > a.width + Slack)
                            faults.Add(page + ": " + Describe(drawn[i]) + " breaks its word '" + word + "' (" +
                                       Math.Round(wordWidth) + " wide)");
                    }
                faults.AddRange(PlaceFaults(page, drawn[i], a, style, content));
                if (IsFigure(drawn[i].Text) && DigitPixels(style) < LeastDigitPixels)
                    faults.Add(page + ": the figure " + Describe(drawn[i]) + " has digits " +
                               Math.Round(DigitPixels(style), 1) + " px high, under " + LeastDigitPixels);
            }
            return faults;
        }

        // A figure's digits on the screen, as the HUD's stand.
        const float LeastDigitPixels = 11f;
        static readonly System.Text.RegularExpressions.Regex FigurePattern =
            new System.Text.RegularExpressions.Regex("^[^0-9]*[+-]?[0-9][0-9,.]*%?$");

        // A value the page shows: a number alone or ending its caption's
        // line ("Score: 72", "Damage +10%"); digits inside a sentence ("1/8
        // Welcome", "500 points in all") are words of the sentence.
        static bool IsFigure(string text)
        {
            return FigurePattern.IsMatch(text);
        }

        // How high the style's digits stand in window pixels: DejaVu's line
        // is 1.164 em, its digits 0.729 em, on a canvas drawn at the
        // window's scale.
        static float DigitPixels(GUIStyle style)
        {
            return style.lineHeight / 1.164f * 0.729f * NivexEngine.Screen.height / ScreenBase.CanvasHeight;
        }

        // Where the letters of a text stand in its rectangle: the text's own
        // size (a wrapped one as wide as its longest line can be) inside the
        // style's padding, put where the style's alignment puts it.
        static Rect TextExtent(Rect where, GUIStyle style, GUIControlContent content)
        {
            Rect inner = new Rect(where.x + style.padding.left, where.y + style.padding.top,
                                  Math.Max(0f, where.width - style.padding.horizontal),
                                  Math.Max(0f, where.height - style.padding.vertical));
            Vector2 size = style.CalcSize(content);
            float width = Math.Min(inner.width, Math.Max(0f, size.x - style.padding.horizontal));
            float height = style.wordWrap ? style.CalcHeight(content, where.width) : size.y;
            height = Math.Min(inner.height, Math.Max(0f, height - style.padding.vertical));
            int column = style.alignment % 3, row = style.alignment / 3;
            float x = column == 0 ? inner.x : column == 1 ? inner.x + (inner.width - width) / 2f : inner.xMax - width;
            float y = row == 0 ? inner.y : row == 1 ? inner.y + (inner.height - height) / 2f : inner.yMax - height;
            return new Rect(x, y, width, height);
        }

        // A text's letters 8 units clear of every edge of the page; a
        // title's middle within 2 pixels of the page's.
        static List<string> PlaceFaults(string page, Drawn drawn, Rect where, GUIStyle style, GUIControlContent content)
        {
            List<string> faults = new List<string>();
            Rect text = TextExtent(where, style, content);
            float right = ScreenBase.CanvasWidth - text.xMax, bottom = ScreenBase.CanvasHeight - text.yMax;
            float nearest = Math.Min(Math.Min(text.x, text.y), Math.Min(right, bottom));
            if (nearest < EdgeMargin - Slack)
                faults.Add(page + ": " + Describe(drawn) + " has its letters " + Math.Round(nearest) +
                           " from the page's edge (at " + Math.Round(text.x) + "," + Math.Round(text.y) + " " +
                           Size(text) + ")");
            if (Array.IndexOf(TitleStyles, drawn.Style) >= 0)
            {
                float off = (text.x + text.width / 2f - ScreenBase.CanvasWidth / 2f) * NivexEngine.Screen.width /
                            ScreenBase.CanvasWidth;
                if (Math.Abs(off) > TitleSlack)
                    faults.Add(page + ": the title " + Describe(drawn) + " stands " + Math.Round(off) +
                               " px from the page's middle");
            }
            return faults;
        }

        // The options page's switches against their labels, row by row.
        static List<string> SwitchFaults(OptionsScreen options)
        {
            List<string> faults = new List<string>();
            List<Drawn> labels = Drawn.WithStyle(options.optionLabelStyleName);
            List<Drawn> switches = Drawn.All().FindAll(d => d.Style == options.onStyleName ||
                                                            d.Style == options.offStyleName ||
                                                            d.Style == options.altStyleName);
            Check.Equal(labels.Count, switches.Count, "a switch per label");
            for (int i = 0; i < Math.Min(labels.Count, switches.Count); ++i)
            {
                Rect label = Canvas(labels[i].Where), button = Canvas(switches[i].Where);
                float off = (button.y + button.height / 2f) - (label.y + label.height / 2f);
                if (Math.Abs(off) > SwitchSlack)
                    faults.Add("switch of '" + labels[i].Text + "' stands " + Math.Round(off) + " from its label");
            }
            return faults;
        }

        // A fingertip on the phone's screen: 44 px at 480 x 320.
        const float Fingertip = 88f;
        // How opaque a texel must be to count as part of a face: a rim's
        // smoothed edge still reads as its edge.
        const float Ink = 0.25f;

        // Each texture's opaque part in texels, origin top left, found once.
        static readonly Dictionary<Texture2D, Rect> OpaqueParts = new Dictionary<Texture2D, Rect>();
        static Dictionary<string, Texture2D> texturesByName;

        // Scripts read texels of these formats only.
        static bool Readable(Texture2D texture)
        {
            TextureFormat format = texture.format;
            return format == TextureFormat.RGBA32 || format == TextureFormat.ARGB32 ||
                   format == TextureFormat.RGB24 || format == TextureFormat.Alpha8;
        }

        static Rect OpaquePart(Texture2D texture)
        {
            Rect part;
            if (OpaqueParts.TryGetValue(texture, out part))
                return part;
            Color[] texels = texture.GetPixels();
            int w = texture.width, h = texture.height;
            int left = w, right = -1, low = h, high = -1;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (texels[y * w + x].a > Ink)
                    {
                        left = Math.Min(left, x);
                        right = Math.Max(right, x);
                        low = Math.Min(low, y);
                        high = Math.Max(high, y);
                    }
            // Rows count up from the bottom in the texture, down in the GUI.
            part = right < 0 ? new Rect(0f, 0f, 0f, 0f) : new Rect(left, h - 1 - high, right - left + 1, high - low + 1);
            OpaqueParts[texture] = part;
            return part;
        }

        static Texture2D TextureNamed(string name)
        {
            if (texturesByName == null)
            {
                texturesByName = new Dictionary<string, Texture2D>();
                foreach (NivexEngine.Object found in Resources.FindObjectsOfTypeAll(typeof(Texture2D)))
                    if (!texturesByName.ContainsKey(found.name))
                        texturesByName[found.name] = (Texture2D)found;
            }
            Texture2D texture;
            return texturesByName.TryGetValue(name, out texture) ? texture : null;
        }

        // Where a picture stretched over the rectangle shows ink: its
        // transparent rim is no part of what a finger sees.
        static Rect InkedPart(Rect where, Texture2D texture)
        {
            Rect part = OpaquePart(texture);
            float sx = where.width / texture.width, sy = where.height / texture.height;
            return new Rect(where.x + part.x * sx, where.y + part.y * sy, part.width * sx, part.height * sy);
        }

        // The face a style draws for a control at `where`: the rectangle grown
        // by the style's overflow, less its background's transparent rim (a
        // sliced background draws its border slices at their own size).
        static Rect StyleFace(Rect where, GUIStyle style)
        {
            Texture2D background = style.normal.background;
            if (background == null)
                return new Rect(0f, 0f, 0f, 0f);
            Rect face = new Rect(where.x - style.overflow.left, where.y - style.overflow.top,
                                 where.width + style.overflow.left + style.overflow.right,
                                 where.height + style.overflow.top + style.overflow.bottom);
            Rect part = OpaquePart(background);
            bool slicedAcross = style.border.left + style.border.right > 0;
            bool slicedDown = style.border.top + style.border.bottom > 0;
            float sx = slicedAcross ? 1f : face.width / background.width;
            float sy = slicedDown ? 1f : face.height / background.height;
            float left = part.x * sx, right = (background.width - part.x - part.width) * sx;
            float top = part.y * sy, bottom = (background.height - part.y - part.height) * sy;
            return new Rect(face.x + left, face.y + top, Math.Max(0f, face.width - left - right),
                            Math.Max(0f, face.height - top - bottom));
        }

        static Rect Union(Rect a, Rect b)
        {
            if (a.width <= 0f || a.height <= 0f)
                return b;
            if (b.width <= 0f || b.height <= 0f)
                return a;
            float x = Math.Min(a.x, b.x), y = Math.Min(a.y, b.y);
            return new Rect(x, y, Math.Max(a.xMax, b.xMax) - x, Math.Max(a.yMax, b.yMax) - y);
        }

        static string Size(Rect r)
        {
            return Math.Round(r.width) + "x" + Math.Round(r.height);
        }

        static GUIStyle StyleNamed(string name, GUISkin skin)
        {
            GUIStyle style = skin != null ? skin.FindStyle(name) : null;
            // The image buttons draw in the switcher's skin on every screen.
            ScreenSwitcher switcher = ScreenSwitcher.Instance;
            if (style == null && switcher != null && switcher.sharedSkin != null)
                style = switcher.sharedSkin.FindStyle(name);
            return style;
        }

        // Every control a finger presses, as a newcomer sees it: its face (what
        // its style draws, and the pictures drawn on it straight after) a
        // fingertip's 88 canvas units on either side, inside its tap box and
        // the page, and 8 units clear of the next control's box (the layouts'
        // margins set these, which the builder cannot measure before the
        // screen lays them out).
        static List<string> FingertipFaults(string page, GUISkin skin)
        {
            List<string> faults = new List<string>();
            List<Drawn> all = Drawn.All();
            List<Drawn> pressed = new List<Drawn>();
            for (int i = 0; i < all.Count; ++i)
            {
                if (!all[i].Pressable || all[i].Style == MenuKit.Textures)
                    continue;
                pressed.Add(all[i]);
                GUIStyle style = StyleNamed(all[i].Style, skin);
                if (style == null)
                {
                    faults.Add(page + ": " + Describe(all[i]) + " in a style its skin lacks");
                    continue;
                }
                Rect box = Canvas(all[i].Where);
                if (style.normal.background != null && !Readable(style.normal.background))
                {
                    faults.Add(page + ": " + Describe(all[i]) + " draws a face of " + style.normal.background.format +
                               ", whose ink a check cannot read");
                    continue;
                }
                // The style's overflow and slices count in canvas units.
                Rect face = StyleFace(box, style);
                for (int j = i + 1; j < all.Count && all[j].Style == MenuKit.Textures && !all[j].Pressable; ++j)
                {
                    Texture2D picture = TextureNamed(all[j].Text);
                    if (picture == null || !Overlap(box, Canvas(all[j].Where)))
                        continue;
                    if (Readable(picture))
                        face = Union(face, Canvas(InkedPart(all[j].Where, picture)));
                    else
                        faults.Add(page + ": " + Describe(all[j]) + " on " + Describe(all[i]) + " is " +
                                   picture.format + ", whose ink a check cannot read");
                }
                if (face.width < Fingertip - Slack || face.height < Fingertip - Slack)
                    faults.Add(page + ": " + Describe(all[i]) + " is drawn " + Size(face) + ", under 88 x 88");
                if (!Holds(box, face))
                    faults.Add(page + ": " + Describe(all[i]) + " draws its face of " + Size(face) + " at " +
                               Math.Round(face.x) + "," + Math.Round(face.y) + " outside its tap box");
                if (!Holds(new Rect(0f, 0f, ScreenBase.CanvasWidth, ScreenBase.CanvasHeight), box))
                    faults.Add(page + ": " + Describe(all[i]) + " stands outside the page");
            }
            for (int i = 0; i < pressed.Count; ++i)
            {
                Rect a = Canvas(pressed[i].Where);
                for (int j = i + 1; j < pressed.Count; ++j)
                {
                    Rect b = Canvas(pressed[j].Where);
                    float across = Math.Max(b.x - (a.x + a.width), a.x - (b.x + b.width));
                    float down = Math.Max(b.y - (a.y + a.height), a.y - (b.y + b.height));
                    float gap = Math.Max(across, down);
                    if (gap < 8f - Slack)
                        faults.Add(page + ": " + Describe(pressed[i]) + " lies " + Math.Round(gap) + " from " +
                                   Describe(pressed[j]));
                }
            }
            return faults;
        }

        // Chapter00 paused by a profile past its tutorial, in the language
        // the table holds.
        static PauseMenu Paused()
        {
            PersistentGameState.Instance.CreateProfile("Pat");
            PersistentGameState.Instance.progress.tutorialPending = false;
            Host.LoadLevel("Chapter00");
            Host.Frames(1);
            HudDisplay hud = HudDisplay.Instance;
            NivexGameTests.Hud.HudSpeedTests.TapElement(hud.pauseButton);
            Host.Frames(2);
            return (PauseMenu)hud.pausedSign;
        }

        // The main page, each page of the two help sections and the two
        // questions.
        static List<Page> PausePages(PauseMenu menu)
        {
            List<Page> pages = new List<Page>();
            pages.Add(new Page { Name = "pause main", Show = () => Turn(menu, PauseMenu.MainPage, 0) });
            foreach (int section in new[] { PauseMenu.HelpPage, PauseMenu.TipsPage })
            {
                int pageCount = section == PauseMenu.HelpPage ? menu.helpTexts.Length : menu.tipTexts.Length;
                for (int page = 0; page < pageCount; ++page)
                {
                    int shownSection = section, shownPage = page;
                    pages.Add(new Page { Name = (section == PauseMenu.HelpPage ? "pause help " : "pause tips ") + page,
                                         Show = () => Turn(menu, shownSection, shownPage) });
                }
            }
            pages.Add(new Page { Name = "pause quit", Show = () => Turn(menu, PauseMenu.QuitPage, 0) });
            pages.Add(new Page { Name = "pause restart", Show = () => Turn(menu, PauseMenu.RestartPage, 0) });
            return pages;
        }

        static void Turn(PauseMenu menu, int state, int page)
        {
            menu.state = state;
            menu.page = page;
            Host.Frames(2);
        }

        // The language choice, each captioned picture with the skip button,
        // and the loading text; the fades are stopped so that each page
        // stays as set.
        static List<Page> StoryPages(StoryScreen story)
        {
            List<Page> pages = new List<Page>();
            pages.Add(new Page { Name = "story language", Show = () => {
                story.StopAllCoroutines();
                story.stage = 2;
                story.languageChosen = false;
                Host.Frames(2);
            } });
            for (int stage = 3; stage <= story.lastStage; ++stage)
            {
                int shown = stage;
                pages.Add(new Page { Name = "story " + shown, Show = () => {
                    story.StopAllCoroutines();
                    story.captions = TextTable.GetLines(DictKey.StoryCaptions);
                    story.languageChosen = true;
                    story.busy = false;
                    story.stage = shown;
                    Host.Frames(2);
                } });
            }
            foreach (DictKey text in new[] { DictKey.Loading, DictKey.DamagedGameData })
            {
                DictKey shown = text;
                pages.Add(new Page { Name = "story " + shown, Show = () => {
                    story.StopAllCoroutines();
                    story.loadingText = ScreenText.Get(shown);
                    story.loading = true;
                    Host.Frames(2);
                } });
            }
            return pages;
        }

        // A sweep in German that drew English would measure the wrong
        // widths: the text must be its key's in the language, not English.
        static void InLanguage(Language language, DictKey key, string text, string what)
        {
            Language was = TextTable.CurrentLanguage;
            TextTable.Load(Language.English);
            string english = TextTable.GetText(key);
            TextTable.Load(was);
            Check.True(language == Language.English || (text != english && text == TextTable.GetText(key)),
                       what + " in " + language + ": " + text);
        }

        static List<string> Sweep(string language, List<Page> pages, Func<GUISkin> skin)
        {
            List<string> faults = new List<string>();
            foreach (Page page in pages)
            {
                page.Show();
                faults.AddRange(Faults(language + " " + page.Name, skin()));
                faults.AddRange(FingertipFaults(language + " " + page.Name, skin()));
            }
            return faults;
        }

        [Test]
        public static void EveryMenuPageKeepsItsControlsApartAndItsTextsInside()
        {
            List<string> faults = new List<string>();
            foreach (int[] size in Sizes)
            foreach (Language language in Languages)
            {
                Host.ResetForTest("EveryMenuPageKeepsItsControlsApartAndItsTextsInside " + language + " " + size[0]);
                Host.SetScreenSize(size[0], size[1]);
                MenuKit.Profile("Ann").runPending = true;
                MenuKit.State.CurrentData = language;
                MenuKit.Run(true, 0, 0, 10000, 2, 5);
                MenuKit.Open();
                List<Page> pages = ResultsPages();
                pages.AddRange(MenuPages());
                foreach (Page page in pages)
                {
                    page.Show();
                    string name = language + " " + size[0] + "x" + size[1] + " " + page.Name;
                    faults.AddRange(Faults(name, SkinOf(MenuKit.Current)));
                    faults.AddRange(FingertipFaults(name, SkinOf(MenuKit.Current)));
                    if (page.Name == "options " + OptionsPage.Settings)
                        faults.AddRange(SwitchFaults(MenuKit.Screen<OptionsScreen>()));
                }
            }
            Check.Equal("", string.Join("\n", faults.ToArray()), "the menu's pages");
        }

        // The main menu's controls as drawn, captions shown, for a record
        // that reached the given chapters.
        static List<Rect> MenuControls(int[] completed)
        {
            MenuKit.State.progress.completedStages = completed;
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            Host.Frames(2);
            MainMenuScreen menu = MenuKit.Screen<MainMenuScreen>();
            menu.StopAllCoroutines();
            menu.showCaptions = true;
            Host.Frames(2);
            List<Rect> controls = new List<Rect>();
            foreach (Drawn drawn in Drawn.All())
            {
                if (drawn.Pressable)
                    controls.Add(Canvas(drawn.Where));
            }
            return controls;
        }

        // A first start shows the menu of a record that reached nothing; a
        // later start (or a return from a won level) that of one that reached
        // more chapters, in that chapter's look: every control stands where
        // it stood at first.
        [Test]
        public static void TheMainMenuKeepsItsControlsWhereTheyStoodAtTheFirstStart()
        {
            foreach (int[] size in Sizes)
            {
                Host.ResetForTest("TheMainMenuKeepsItsControlsWhereTheyStoodAtTheFirstStart " + size[0]);
                Host.SetScreenSize(size[0], size[1]);
                MenuKit.Profile("Ann").runPending = true;
                MenuKit.Open();
                List<Rect> first = MenuControls(new[] { 0, 0, 0 });
                Check.Equal(6, first.Count, "five captioned buttons (the continue tile one of them) and the options button");
                foreach (int[] completed in new[] { new[] { 1, 0, 0 }, new[] { 3, 1, 0 }, new[] { 3, 3, 1 } })
                {
                    List<Rect> later = MenuControls(completed);
                    string what = size[0] + "x" + size[1] + " with " + string.Join(",", completed) + " won";
                    Check.Equal(first.Count, later.Count, what + ": the same controls");
                    for (int i = 0; i < Math.Min(first.Count, later.Count); ++i)
                        Check.True(Same(first[i], later[i]), what + ": control " + i + " at " + later[i] +
                                   " where it stood at " + first[i]);
                }
            }
        }

        [Test]
        public static void EveryPausePageAndStoryPageKeepsItsControlsApartAndItsTextsInside()
        {
            List<string> faults = new List<string>();
            try
            {
                foreach (int[] size in Sizes)
                foreach (Language language in Languages)
                {
                    string name = language + " " + size[0] + "x" + size[1];
                    Host.ResetForTest("EveryPausePageAndStoryPageKeepsItsControlsApartAndItsTextsInside " + name);
                    Host.SetScreenSize(size[0], size[1]);
                    TextTable.Load(language);
                    PauseMenu menu = Paused();
                    InLanguage(language, DictKey.PausedTitle, menu.menuTitle, "the pause menu's title");
                    faults.AddRange(Sweep(name, PausePages(menu), () => menu.skin));

                    Host.ResetForTest("EveryPausePageAndStoryPageKeepsItsControlsApartAndItsTextsInside story " + name);
                    Host.SetScreenSize(size[0], size[1]);
                    Host.LoadLevel("Intro");
                    Host.Frames(1);
                    TextTable.Load(language);
                    StoryScreen story = StoryScreen.Instance;
                    InLanguage(language, DictKey.StoryCaptions, TextTable.GetText(DictKey.StoryCaptions), "the story's captions");
                    faults.AddRange(Sweep(name, StoryPages(story), () => story.skin));
                }
            }
            finally
            {
                // The table outlives the test: the next one starts in English.
                TextTable.CurrentLanguage = Language.English;
            }
            Check.Equal("", string.Join("\n", faults.ToArray()), "the pause menu's and the story's pages");
        }
    }
}
