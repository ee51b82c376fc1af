using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // Every page of the menu's screens, of a level's pause menu and of the
    // intro's story as drawn, in English and in Pseudo: no two drawn controls
    // overlap (a text over its shadow, a control at a picture's own place, a
    // picture round what it holds and a button's face drawn on it excepted), each text fits its rectangle
    // at its style's size, and each switch stands level with its label; the
    // laid-out buttons of the awards, the upgrades, the options and the help
    // menu are a fingertip's size and apart.
    public static class LayoutSweepTests
    {
        // How far a switch's middle may stand from its label's, in canvas units.
        const float SwitchSlack = 4f;
        // Rounding of the scaled rectangles, in canvas units.
        const float Slack = 1f;

        sealed class Page
        {
            public string Name;
            public Action Show;
        }

        static readonly Language[] Languages = { Language.English, Language.Pseudo };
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
            pages.Add(new Page { Name = "awards", Show = () => {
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
                    levels.showStages = true;
                    levels.showStartPage = start;
                    Host.Frames(2);
                } });
            }
            pages.Add(new Page { Name = "upgrades", Show = () => Show(ScreenId.UpgradeScreen) });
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
                    // A button's face drawn on it at once, inside it.
                    bool faceOnButton = j == i + 1 && drawn[j].Style == MenuKit.Textures &&
                                        drawn[i].Style != MenuKit.Textures && Holds(a, b);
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

        // The styles a finger presses on the pages whose buttons are laid out
        // in rows and columns (the plain button, the upgrades' plus and minus,
        // the award cells, the switches, the language buttons and the back).
        static readonly string[] PressedStyles = {
            "button", UpgradeTexts.PlusStyle, UpgradeTexts.MinusStyle, MenuStyles.AchievementButton,
            ScreenStyles.ToggleOn, ScreenStyles.ToggleOff, ScreenStyles.ToggleAlt, ScreenStyles.BackButton,
            Language.English.ToString(), Language.Pseudo.ToString(),
        };

        // Each pressed control a fingertip's 88 canvas units on either side,
        // and 8 units clear of the next: the layout's margins set these gaps,
        // which the builder cannot measure before the screen lays them out.
        static List<string> FingertipFaults(string page)
        {
            List<string> faults = new List<string>();
            List<Drawn> pressed = Drawn.All().FindAll(d => Array.IndexOf(PressedStyles, d.Style) >= 0);
            for (int i = 0; i < pressed.Count; ++i)
            {
                Rect a = Canvas(pressed[i].Where);
                if (a.width < 88f - Slack || a.height < 88f - Slack)
                    faults.Add(page + ": " + Describe(pressed[i]) + " is under 88 x 88");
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

        [Test]
        public static void TheAwardsUpgradesOptionsAndHelpMenuButtonsAreAFingertipAndApart()
        {
            Host.ResetForTest("TheAwardsUpgradesOptionsAndHelpMenuButtonsAreAFingertipAndApart");
            MenuKit.Profile("Ann");
            MenuKit.Open();
            List<string> faults = new List<string>();
            foreach (Page page in MenuPages())
                if (page.Name == "awards" || page.Name == "upgrades" || page.Name == "options " + OptionsPage.Settings ||
                    page.Name == "options " + OptionsPage.HelpMenu)
                {
                    page.Show();
                    faults.AddRange(FingertipFaults(page.Name));
                }
            Check.Equal("", string.Join("\n", faults.ToArray()), "the laid-out buttons");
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

        // Pseudo's texts are marked: a sweep in Pseudo that drew English
        // would measure the wrong widths.
        static void InLanguage(Language language, string text, string what)
        {
            Check.True(language != Language.Pseudo || text.StartsWith("«"), what + " in " + language + ": " + text);
        }

        static List<string> Sweep(string language, List<Page> pages, Func<GUISkin> skin)
        {
            List<string> faults = new List<string>();
            foreach (Page page in pages)
            {
                page.Show();
                faults.AddRange(Faults(language + " " + page.Name, skin()));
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
                    faults.AddRange(Faults(language + " " + size[0] + "x" + size[1] + " " + page.Name,
                                           SkinOf(MenuKit.Current)));
                    if (page.Name == "options " + OptionsPage.Settings)
                        faults.AddRange(SwitchFaults(MenuKit.Screen<OptionsScreen>()));
                }
            }
            Check.Equal("", string.Join("\n", faults.ToArray()), "the menu's pages");
        }

        [Test]
        public static void EveryPausePageAndStoryPageKeepsItsControlsApartAndItsTextsInside()
        {
            List<string> faults = new List<string>();
            try
            {
                foreach (Language language in Languages)
                {
                    Host.ResetForTest("EveryPausePageAndStoryPageKeepsItsControlsApartAndItsTextsInside " + language);
                    TextTable.Load(language);
                    PauseMenu menu = Paused();
                    InLanguage(language, menu.menuTitle, "the pause menu's title");
                    faults.AddRange(Sweep(language.ToString(), PausePages(menu), () => menu.skin));

                    Host.ResetForTest("EveryPausePageAndStoryPageKeepsItsControlsApartAndItsTextsInside story " +
                                      language);
                    Host.LoadLevel("Intro");
                    Host.Frames(1);
                    TextTable.Load(language);
                    StoryScreen story = StoryScreen.Instance;
                    InLanguage(language, TextTable.GetLines(DictKey.StoryCaptions)[0], "the story's first caption");
                    faults.AddRange(Sweep(language.ToString(), StoryPages(story), () => story.skin));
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
