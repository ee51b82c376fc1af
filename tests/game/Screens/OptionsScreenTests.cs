using System;
using System.Collections.Generic;
using System.Reflection;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // The options book on the real Menu object: its pages, switches,
    // languages, the first tutorial and sharing.
    public static class OptionsScreenTests
    {
        static OptionsScreen Open(string profile)
        {
            MenuKit.Profile(profile);
            MenuKit.Open();
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
            Host.Frames(2);
            return MenuKit.Screen<OptionsScreen>();
        }

        static OptionsScreen ShowPage(OptionsScreen options, OptionsPage page)
        {
            options.page = page;
            Host.Frames(2);
            return options;
        }

        // The picture draws of the last repaint.
        static int Pictures()
        {
            return Drawn.WithStyle(MenuKit.Textures).Count;
        }

        // Each paged help page steps on with Next; its last page's button
        // says Done and goes back to the help menu, never round to the
        // first page.
        [Test]
        public static void EachHelpPageStepsOnWithNextAndItsLastTurnsToTheFirst()
        {
            OptionsScreen options = Open("Ann");
            string firstPage = TextTable.GetText(DictKey.FirstPage);
            var rows = new[] {
                new { Page = OptionsPage.SubSlides, Pages = 3, Index = (Func<int>)(() => options.slideIndex) },
                new { Page = OptionsPage.SubNotes, Pages = 3, Index = (Func<int>)(() => options.stepIndex) },
                new { Page = OptionsPage.SubTutorial, Pages = OptionsScreen.TutorialSteps, Index = (Func<int>)(() => options.stepIndex) },
            };
            foreach (var row in rows)
            {
                ShowPage(options, row.Page);
                for (int step = 0; step < row.Pages - 1; ++step)
                {
                    Check.Equal(step, row.Index(), row.Page + ": page " + step);
                    Check.True(!MenuKit.IsDrawn(firstPage), row.Page + ": no " + firstPage + " on page " + step);
                    MenuKit.Press(options.nextCaption);
                }
                Check.Equal(row.Pages - 1, row.Index(), row.Page + ": the last page");
                Check.True(!MenuKit.IsDrawn(options.nextCaption), row.Page + ": no Next on the last page");
                MenuKit.Press(firstPage);
                Check.Equal(row.Page, options.page, row.Page + ": the page stays");
                Check.Equal(0, row.Index(), row.Page + ": at its first page again");
            }
            // The further tips go on at their second page.
            ShowPage(options, OptionsPage.SubTutorialMore);
            List<int> lines = new List<int> { options.step2Index };
            for (int i = 0; i < 2; ++i)
            {
                MenuKit.Press("Next");
                lines.Add(options.step2Index);
            }
            Check.Equal("8,9,9", string.Join(",", lines.ConvertAll(s => s.ToString()).ToArray()), "tips go on at 9");

            // Every page of the tutorial shows a picture of its own over the
            // background, the first and the last as well.
            ShowPage(options, OptionsPage.SubTutorial);
            List<string> shown = new List<string>();
            for (int step = 0; step < OptionsScreen.TutorialSteps; ++step)
            {
                List<Drawn> pictures = Drawn.WithStyle(MenuKit.Textures);
                Check.Equal(2, pictures.Count, "step " + step + ": the background and its picture");
                if (pictures.Count == 2)
                    shown.Add(pictures[1].Text);
                if (step < OptionsScreen.TutorialSteps - 1)
                    MenuKit.Press("Next");
            }
            Check.Equal("TutorialWelcome", shown[0], "the welcome's picture");
            Check.Equal("TutorialSpend", shown[shown.Count - 1], "the last page's picture");
            Check.Equal(shown.Count, new HashSet<string>(shown).Count, "a picture per page: " + string.Join(",", shown.ToArray()));
        }

        [Test]
        public static void BackReturnsToTheHelpMenuFromItsPagesAndLeavesFromTheOptions()
        {
            OptionsScreen options = Open("Ann");
            Texture own = options.background;
            options.Back();
            Host.Frames(1);
            Check.True(MenuKit.Current == MenuKit.Screen<MainMenuScreen>(), "page 0 leaves the screen");
            Check.Equal(OptionsPage.Settings, options.page, "and keeps page 0");
            var rows = new[] {
                new { From = OptionsPage.HelpMenu, To = OptionsPage.Settings },
                new { From = OptionsPage.Texts, To = OptionsPage.Settings },
                new { From = OptionsPage.SubTexts, To = OptionsPage.HelpMenu },
                new { From = OptionsPage.SubSlides, To = OptionsPage.HelpMenu },
                new { From = OptionsPage.SubNotes, To = OptionsPage.HelpMenu },
                new { From = OptionsPage.SubTutorial, To = OptionsPage.HelpMenu },
                new { From = OptionsPage.SubTutorialMore, To = OptionsPage.HelpMenu },
            };
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
            foreach (var row in rows)
            {
                ShowPage(options, row.From);
                options.slideIndex = 2;
                options.resultPosted = true;
                options.Back();
                Check.Equal(row.To, options.page, row.From + " goes back");
                Check.True(options.background == own, row.From + " has the screen's background back");
                Check.True(options.slideIndex == 0 && options.step2Index == 8 && !options.resultPosted,
                           row.From + " resets the indices and the posted flag");
                Check.True(options.areaRect.Equals(options.savedAreaRect), row.From + ": the area as set");
            }
        }

        // The switches change the record in memory only; leaving the options
        // saves it, so the choices survive a quit that saves nothing else.
        [Test]
        public static void LeavingTheOptionsSavesTheProfilesChoices()
        {
            OptionsScreen options = Open("Ann");
            bool music = MenuKit.State.progress.musicOn;
            MenuKit.State.progress.musicOn = !music;
            options.page = OptionsPage.HelpMenu;
            options.Back();
            Check.Equal(music ? 1 : 0, PlayerPrefs.GetInt("Ann|Progress|0|f0|musicOn"), "a page back saves nothing");
            options.Back();
            Check.Equal(music ? 0 : 1, PlayerPrefs.GetInt("Ann|Progress|0|f0|musicOn"), "leaving saves the switch");
        }

        [Test]
        public static void ALanguageButtonReloadsEveryText()
        {
            try
            {
                LanguageButtons(Open("Ann"));
            }
            finally
            {
                TextTable.CurrentLanguage = Language.English;
            }
        }

        // Every text and every line of the table's current language.
        static HashSet<string> TableTexts()
        {
            HashSet<string> texts = new HashSet<string>();
            foreach (DictKey key in System.Enum.GetValues(typeof(DictKey)))
            {
                if (key == DictKey.None || !TextTable.HasText(key))
                    continue;
                texts.Add(TextTable.GetText(key));
                foreach (string line in TextTable.GetLines(key))
                    texts.Add(line);
            }
            return texts;
        }

        static void LanguageButtons(OptionsScreen options)
        {
            string[] fields = { "textLines1", "textLines2", "tutorialLines", "reviewMessage", "textsTitle1", "backCaption",
                                "tutorial2Title", "optionsTitle", "texts2Title", "slidesTitle", "notesTitle",
                                "nextCaption", "tutorialTitle", "helpTitle", "option3Label", "option2Label",
                                "option1Label", "helpFooter", "option4Label" };
            Dictionary<string, string> english = new Dictionary<string, string>();
            foreach (string field in fields)
                english[field] = Value(options, field);
            InUse("English", "Deutsch");
            MenuKit.Press("Deutsch");
            InUse("Deutsch", "English");
            Check.Equal(Language.Deutsch, MenuKit.State.progress.language, "the record's language");
            HashSet<string> germanTexts = TableTexts();
            foreach (string field in fields)
            {
                string now = Value(options, field);
                Check.True(now != english[field] && Array.TrueForAll(now.Split('|'), germanTexts.Contains),
                           field + " in German: " + now);
            }
            foreach (string text in MenuKit.Texts())
            {
                if (text == "English" || text == "Deutsch")
                    continue;
                Check.True(germanTexts.Contains(text), "drawn in German: " + text);
            }
            MenuKit.Press("English");
            Check.Equal(english["optionsTitle"], options.optionsTitle, "English again");
            Check.True(MenuKit.IsDrawn(english["optionsTitle"]), "drawn in English");
        }

        // The language in use wears the in-use face; the other its own.
        static void InUse(string used, string other)
        {
            Check.Equal(MenuStyles.LanguageInUse, MenuKit.Find(used, null, 1).Style, used + " marked in use");
            Check.Equal(other, MenuKit.Find(other, null, 1).Style, other + " in its own face");
        }

        static string Value(OptionsScreen options, string field)
        {
            object value = typeof(OptionsScreen).GetField(field).GetValue(options);
            string[] lines = value as string[];
            return lines != null ? string.Join("|", lines) : (string)value;
        }

        [Test]
        public static void ANewProfilesEighthNextEndsItsTutorialAtTheMainMenu()
        {
            MenuKit.Profile("Ann");
            MenuKit.State.progress.showTutorial = true;
            MenuKit.Open();
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
            Host.Frames(2);
            OptionsScreen options = MenuKit.Screen<OptionsScreen>();
            ProfileScreen profiles = MenuKit.Screen<ProfileScreen>();
            profiles.tutorialPending = true;
            Check.Equal(OptionsPage.SubTutorial, options.page, "a new profile opens on the tutorial");
            Check.True(!MenuKit.IsDrawn("Back"), "without a way back");
            for (int i = 0; i < 7; ++i)
                MenuKit.Press("Next");
            Check.True(MenuKit.Current == options && options.stepIndex == 7, "seven steps on");
            // The last page's button ends the pages, and says so.
            Check.True(!MenuKit.IsDrawn("Next") && MenuKit.IsDrawn("Play"), "the last page's button says Play");
            MenuKit.Press("Play");
            Check.True(!MenuKit.State.progress.showTutorial && !profiles.tutorialPending, "both flags clear");
            Check.True(MenuKit.Current == MenuKit.Screen<MainMenuScreen>(), "the main menu shows");
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
            Host.Frames(2);
            Check.Equal(OptionsPage.Settings, options.page, "the options open on their page afterwards");
        }

        [Test]
        public static void ASwitchActsOnTheCurrentProfileAfterASwitch()
        {
            OptionsScreen options = Open("Ann");
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            MenuKit.State.CreateProfile("Bob");
            MenuKit.State.progress.showTutorial = false;
            ScreenSwitcher.Instance.ShowScreen(ScreenId.OptionsScreen);
            Host.Frames(2);
            bool music = MenuKit.State.progress.musicOn;
            MenuKit.PressAt(MenuKit.Find(null, music ? ScreenStyles.ToggleOn : ScreenStyles.ToggleOff, 2).Where);
            Check.Equal(!music, MenuKit.State.progress.musicOn, "Bob's music switched");
            Check.True(options.record == MenuKit.State.progress, "the screen holds Bob's record");
        }

        [Test]
        public static void ShareResultPostsOnceOnlyWhenLoggedIn()
        {
            string[] titles = TextTable.GetLines(DictKey.AchievementNames);
            foreach (string policy in new[] { "accept", "deny", "offline" })
            {
                Host.ResetForTest("ShareResultPostsOnceOnlyWhenLoggedIn " + policy);
                Host.SetSocialPolicy(policy);
                OptionsScreen options = Open("Ann");
                MenuKit.State.progress.bestScore = 950;
                MenuKit.State.progress.lastAchievement = 3;
                options.ShareResult();
                string[] posts = Host.SocialPosts();
                if (policy != "accept")
                {
                    Check.True(posts.Length == 0 && !options.resultPosted, policy + ": no post");
                    continue;
                }
                Check.Equal(1, posts.Length, "one post");
                string[] fields = posts[0].Split('\t');
                Check.Equal("nivex-local-app", fields[0], "the application");
                Check.True(fields[1].EndsWith(" Best score: 950. Latest award: " + titles[3]), "the message: " + fields[1]);
                Check.Equal("https://nivex.invalid/share/result.html", fields[2], "the link");
                Check.Equal("Nivex the Game", fields[3], "the caption");
                Check.True(options.resultPosted, "posted");
                MenuKit.State.progress.lastAchievement = 15;
                options.ShareResult();
                string[] again = Host.SocialPosts();
                Check.True(again.Length == 2 && again[1].Split('\t')[1].EndsWith(titles[3]), "no award keeps the title: " + string.Join(" / ", again));
            }
        }
    }
}
