using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    // The profile screen on the Menu object, over the real store.
    public static class ProfileScreenTests
    {
        static ProfileScreen Screen
        {
            get { return MenuKit.Screen<ProfileScreen>(); }
        }

        static void ShowProfiles()
        {
            ScreenSwitcher.Instance.ShowScreen(ScreenId.ProfileScreen);
            Host.Frames(2);
        }

        [Test]
        public static void ATypedNameBecomesAProfilesName()
        {
            MenuKit.Open();
            string thousand = new string('a', 1000);
            string[,] rows = {
                { "  Ann  ", "Ann" }, { "abcdefghijklmno", "abcdefghijklmno" }, { "abcdefghijklmnop", "abcdefghijklmn" },
                { thousand, "aaaaaaaaaaaaaa" }, { "Guest", "" }, { "Guest ", "" }, { "Gu|est", "" },
                { "Ann|0", "Ann0" }, { "Zo\u00eb!", "Zo\u00eb" }, { "A\tn\u0001n\n", "Ann" }, { "ann", "ann" },
            };
            for (int i = 0; i < rows.GetLength(0); ++i)
                Check.Equal(rows[i, 1], Screen.FilterName(rows[i, 0]), "typed '" + rows[i, 0] + "'");
        }

        [Test]
        public static void TheFirstLaunchCreatesAProfileWithItsTutorial()
        {
            MenuKit.State.CurrentData = Language.Deutsch;
            try
            {
                FirstLaunch();
            }
            finally
            {
                TextTable.CurrentLanguage = Language.English;
            }
        }

        static void FirstLaunch()
        {
            MenuKit.Open();
            ProfileScreen screen = Screen;
            Check.True(MenuKit.Current == screen && screen.state == ProfileScreen.StateCreate, "the creation page first");
            Check.True(screen.tutorialPending && !screen.showBackButton, "forced");
            Check.True(Drawn.WithStyle(ScreenStyles.BackButton).Count == 0, "no back button");
            string cancel = TextTable.GetText(DictKey.Cancel);
            Check.True(!MenuKit.IsDrawn(cancel), "no cancel button");
            Check.Equal(0, PersistentGameState.GetProfileNames().Count, "the default profile is gone");

            screen.nameInput = "Ann";
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            Check.True(screen.connectStep && !MenuKit.IsDrawn(cancel), "the connect step, still no cancel");
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            ProgressRecord record = MenuKit.State.progress;
            Check.Equal("Ann", record.profileName, "Ann is current");
            Check.True(record.achievements[0] && record.lastAchievement == 0, "with her first award");
            Check.True(record.showTutorial, "and the tutorial to do");
            Check.Equal(Language.Deutsch, record.language, "in the language of before");
            OptionsScreen options = MenuKit.Screen<OptionsScreen>();
            Check.True(MenuKit.Current == options && options.page == OptionsPage.SubTutorial, "the options' tutorial");
            Check.Equal("Ann", string.Join(",", PersistentGameState.GetProfileNames().ToArray()), "listed");
        }

        // Guest is made anew at each start: the first profile keeps the
        // story switch chosen in it, as it keeps the language.
        [Test]
        public static void TheFirstProfileKeepsGuestsStorySwitch()
        {
            foreach (bool storyOn in new[] { false, true })
            {
                string what = "Guest's story " + (storyOn ? "on" : "off") + ": ";
                Host.ResetForTest("TheFirstProfileKeepsGuestsStorySwitch " + storyOn);
                Check.Equal(Profiles.Guest, MenuKit.State.progress.profileName, what + "Guest is current");
                MenuKit.State.progress.introStoryOn = storyOn;
                MenuKit.Open();
                Screen.nameInput = "Ann";
                MenuKit.Press(TextTable.GetText(DictKey.Ok));
                MenuKit.Press(TextTable.GetText(DictKey.Ok));
                ProgressRecord record = MenuKit.State.progress;
                Check.Equal("Ann", record.profileName, what + "Ann is current");
                Check.Equal(storyOn, record.introStoryOn, what + "Ann's story switch");
            }
        }

        // Ann's profile and the creation page open on the name step.
        static ProfileScreen OpenCreation()
        {
            MenuKit.Profile("Ann");
            MenuKit.Open();
            ShowProfiles();
            ProfileScreen screen = Screen;
            screen.state = ProfileScreen.StateCreate;
            Host.Frames(1);
            return screen;
        }

        // The name field shows its caret inside it, after the letters typed
        // so far: further right for a longer name; the connect step has none.
        [Test]
        public static void TheNameFieldShowsItsCaretAfterTheName()
        {
            ProfileScreen screen = OpenCreation();
            float last = float.MinValue;
            foreach (string typed in new[] { "", "A", "Annabel" })
            {
                screen.nameInput = typed;
                Host.Frames(2);
                List<Drawn> carets = Drawn.WithText("NameCaret");
                Check.Equal(1, carets.Count, "one caret with '" + typed + "'");
                Drawn field = Drawn.All().Find(d => d.Text == typed && d.Pressable && d.Style != MenuKit.Textures);
                Check.True(field != null, "the field drawn with '" + typed + "'");
                Rect caret = carets[0].Where, box = field.Where;
                Check.True(caret.x > box.x && caret.xMax < box.xMax && caret.y > box.y && caret.yMax < box.yMax,
                           "the caret " + caret + " inside the field " + box);
                Check.True(caret.x > last, "after the letters of '" + typed + "'");
                last = caret.x;
            }
            screen.connectStep = true;
            Host.Frames(2);
            Check.Equal(0, Drawn.WithText("NameCaret").Count, "no caret on the connect step");
        }

        // The caret says typing goes into the field: on arrival, on the first
        // launch's forced page as on one opened from the menu, letters typed
        // before any tap go in, and Return takes them on; after a refused
        // Return typing still goes there; the connect step has no keyboard.
        [Test]
        public static void TheNameIsTypedOnArrivalWithoutATap()
        {
            foreach (bool firstLaunch in new[] { true, false })
            {
                string what = firstLaunch ? "first launch: " : "from the menu: ";
                Host.ResetForTest("TheNameIsTypedOnArrivalWithoutATap " + firstLaunch);
                ProfileScreen screen;
                if (firstLaunch)
                {
                    MenuKit.Open();
                    screen = Screen;
                    Check.True(MenuKit.Current == screen && screen.state == ProfileScreen.StateCreate, what + "the creation page");
                }
                else
                    screen = OpenCreation();
                Check.Equal(1, Drawn.WithText("NameCaret").Count, what + "the caret on arrival");
                Host.PressKeyboardDone();
                Host.Frames(2);
                Check.True(!screen.connectStep && MenuKit.IsDrawn("Type a name first."), what + "an empty Return gets the hint");
                Check.Equal(1, Drawn.WithText("NameCaret").Count, what + "and the caret stays");
                Host.TypeOnKeyboard("Bob");
                Host.Frames(2);
                Check.Equal("Bob", screen.nameInput, what + "typed without a tap");
                Check.True(Drawn.All().Exists(d => d.Text == "Bob" && d.Pressable), what + "shown in the field");
                Host.PressKeyboardDone();
                Host.Frames(2);
                Check.True(screen.connectStep && screen.nameInput == "Bob", what + "Return took Bob on");
                Check.True(!iPhoneKeyboard.visible && Drawn.WithText("NameCaret").Count == 0, what + "no keyboard and no caret on the connect step");
            }
        }

        // OK on a name that cannot be a new profile's stays on the name step
        // and says why in the page's hint line, where the prompt stood; a
        // changed name takes the prompt back.
        [Test]
        public static void ANameThatCannotBeMadeIsRefusedWithAHint()
        {
            string prompt = TextTable.GetLines(DictKey.CreationTexts)[0];
            string[][] cases = {
                new[] { "", "Type a name first.", "" },
                new[] { "  ", "Type a name first.", "" },
                new[] { "Ann", "That name is taken.", "A profile named 'Ann' exists already" },
            };
            foreach (string[] refused in cases)
            {
                Host.ResetForTest("ANameThatCannotBeMadeIsRefusedWithAHint '" + refused[0] + "'");
                ProfileScreen screen = OpenCreation();
                Check.True(MenuKit.IsDrawn(prompt), "the prompt first");
                screen.nameInput = refused[0];
                Host.Frames(1);
                List<string> log = LogRecorder.Capture(() => MenuKit.Press(TextTable.GetText(DictKey.Ok)));
                string what = "'" + refused[0] + "': ";
                Check.True(!screen.connectStep, what + "OK does not go on");
                Check.True(MenuKit.IsDrawn(refused[1]) && !MenuKit.IsDrawn(prompt), what + "the hint in the prompt's place");
                Check.Equal(1, Drawn.WithText(refused[1]).Count, what + "drawn once");
                if (refused[2].Length > 0)
                    Check.True(log.Contains(refused[2]), what + "and logged");
                screen.nameInput = "Zed";
                Host.Frames(1);
                Check.True(MenuKit.IsDrawn(prompt) && !MenuKit.IsDrawn(refused[1]), what + "a new name brings the prompt back");
            }
            Host.ResetForTest("ANameThatCannotBeMadeIsRefusedWithAHint case");
            ProfileScreen other = OpenCreation();
            other.nameInput = "ann";
            Host.Frames(1);
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            Check.True(other.connectStep, "another case is another name");
        }

        // The keyboard's Return in the name field is the step's OK: a name
        // goes on to the connect step, an empty field gets the hint.
        [Test]
        public static void ReturnInTheNameFieldIsOK()
        {
            foreach (string typed in new[] { "Bob", "" })
            {
                Host.ResetForTest("ReturnInTheNameFieldIsOK '" + typed + "'");
                ProfileScreen screen = OpenCreation();
                MenuKit.PressCanvas(screen.nameFieldRect);
                Host.TypeOnKeyboard(typed);
                Host.Frames(1);
                Check.True(!screen.connectStep, "'" + typed + "': typing alone does not go on");
                Host.PressKeyboardDone();
                Host.Frames(2);
                if (typed.Length > 0)
                {
                    Check.True(screen.connectStep && screen.nameInput == typed, "Return took " + typed + " on");
                    Check.True(MenuKit.IsDrawn(TextTable.GetLines(DictKey.CreationTexts)[1]), "the connect step is drawn");
                }
                else
                    Check.True(!screen.connectStep && MenuKit.IsDrawn("Type a name first."), "an empty Return gets the hint");
            }
        }

        // Back steps one page up: from either list to the profile menu they
        // are opened from, from the menu to the overview, from the overview
        // to the main menu.
        [Test]
        public static void BackStepsOnePageUpFromEachPage()
        {
            MenuKit.Profile("Ann");
            MenuKit.Profile("Bob");
            MenuKit.Open();
            ShowProfiles();
            ProfileScreen screen = Screen;
            string[] lists = { TextTable.GetText(DictKey.Choose), TextTable.GetText(DictKey.Delete) };
            foreach (string list in lists)
            {
                MenuKit.Press(TextTable.GetText(DictKey.ProfileTitle), 2);
                Check.Equal(ProfileScreen.StateMenu, screen.state, "the profile menu");
                MenuKit.Press(list);
                Check.True(screen.state != ProfileScreen.StateMenu, list + " opened");
                MenuKit.PressStyle(ScreenStyles.BackButton);
                Check.Equal(ProfileScreen.StateMenu, screen.state, "back from " + list + " is the profile menu");
                Check.True(MenuKit.IsDrawn(lists[0]) && MenuKit.IsDrawn(lists[1]), "drawn with its buttons");
                MenuKit.PressStyle(ScreenStyles.BackButton);
                Check.Equal(ProfileScreen.StateOverview, screen.state, "back from the menu is the overview");
            }
            MenuKit.PressStyle(ScreenStyles.BackButton);
            Check.True(MenuKit.Current == MenuKit.Screen<MainMenuScreen>(), "back from the overview is the main menu");
        }

        [Test]
        public static void WithFiveProfilesCreateOpensTheChooseList()
        {
            foreach (string name in new[] { "A1", "A2", "A3", "A4", "A5" })
                MenuKit.Profile(name);
            MenuKit.Open();
            ShowProfiles();
            MenuKit.Press(TextTable.GetText(DictKey.ProfileTitle), 2);
            MenuKit.Press(TextTable.GetText(DictKey.NewProfile));
            Check.Equal(ProfileScreen.StateChoose, Screen.state, "the choose list");
        }

        // The pressable controls' styles on the profile pages.
        static readonly string[] PressableStyles = {
            MenuStyles.ProfileButton, "button", "textfield", ScreenStyles.BackButton, MenuStyles.AchievementButton,
            ScreenStyles.ToggleOn, ScreenStyles.ToggleAlt,
        };
        const float Fingertip = 88f;
        const float Apart = 8f;

        static Rect Canvas(Rect where)
        {
            float sx = NivexEngine.Screen.width / ScreenBase.CanvasWidth;
            float sy = NivexEngine.Screen.height / ScreenBase.CanvasHeight;
            return new Rect(where.x / sx, where.y / sy, where.width / sx, where.height / sy);
        }

        // The room between two rectangles: the larger of the two gaps, under
        // 0 where they overlap.
        static float Between(Rect a, Rect b)
        {
            float across = System.Math.Max(b.x - (a.x + a.width), a.x - (b.x + b.width));
            float down = System.Math.Max(b.y - (a.y + a.height), a.y - (b.y + b.height));
            return System.Math.Max(across, down);
        }

        // Five profiles of the longest names a player can type, on every page:
        // each pressable control a fingertip on both sides, 8 units from every
        // other, on the canvas; each name whole on its button but the one of
        // the widest capitals, which is cut at its button's edge and leaves
        // the other column inside the page.
        [Test]
        public static void EveryPageHoldsFiveLongNamesAtAFingertipsSizeAndApart()
        {
            string widest = "WWWWWWWWWWWWWWW";
            string[] names = { widest, "ABCDEFGHIJKLMNO", "Ann", "Maximilian Wolf", "Zoe Quinn Smith" };
            foreach (string name in names)
                MenuKit.Profile(name);
            MenuKit.Open();
            ShowProfiles();
            GUIStyle listed = Screen.skin.FindStyle(MenuStyles.ProfileButton);
            var pages = new[] {
                new { name = "overview", state = ProfileScreen.StateOverview, question = false, connect = false },
                new { name = "menu", state = ProfileScreen.StateMenu, question = false, connect = false },
                new { name = "choose", state = ProfileScreen.StateChoose, question = false, connect = false },
                new { name = "delete question", state = ProfileScreen.StateDelete, question = true, connect = false },
                new { name = "name", state = ProfileScreen.StateCreate, question = false, connect = false },
                new { name = "connect", state = ProfileScreen.StateCreate, question = false, connect = true },
            };
            foreach (var page in pages)
            {
                Screen.state = page.state;
                Screen.confirmDelete = page.question;
                Screen.deleteName = names[0];
                Screen.connectStep = page.connect;
                Screen.tutorialPending = false;
                Host.Frames(2);
                List<Drawn> pressable = Drawn.All().FindAll(d => System.Array.IndexOf(PressableStyles, d.Style) >= 0);
                Check.True(pressable.Count >= 2, page.name + ": its controls are drawn");
                for (int i = 0; i < pressable.Count; ++i)
                {
                    Rect a = Canvas(pressable[i].Where);
                    string what = page.name + ": '" + pressable[i].Text + "' (" + pressable[i].Style + ") " + a;
                    Check.True(a.width >= Fingertip - 0.5f && a.height >= Fingertip - 0.5f, what + " is a fingertip");
                    Check.True(a.x >= -0.5f && a.y >= -0.5f && a.x + a.width <= ScreenBase.CanvasWidth + 0.5f &&
                               a.y + a.height <= ScreenBase.CanvasHeight + 0.5f, what + " lies on the canvas");
                    if (pressable[i].Style == MenuStyles.ProfileButton)
                        Check.True(a.x + a.width <= Screen.areaRect.x + Screen.areaRect.width + 0.5f,
                                   what + " stays inside the pages' area");
                    for (int j = i + 1; j < pressable.Count; ++j)
                        Check.True(Between(a, Canvas(pressable[j].Where)) >= Apart - 0.5f,
                                   what + " stands 8 units from '" + pressable[j].Text + "'");
                    if (pressable[i].Style == MenuStyles.ProfileButton && pressable[i].Text != widest)
                        Check.True(listed.CalcSize(new GUIControlContent(pressable[i].Text)).x <= a.width + 0.5f,
                                   what + " holds its text");
                }
            }
        }

        [Test]
        public static void ADeniedLogInShowsConnectedUntilTheProfileIsMade()
        {
            Host.SetSocialPolicy("deny");
            MenuKit.Profile("Ann");
            MenuKit.Open();
            ShowProfiles();
            ProfileScreen screen = Screen;
            screen.state = ProfileScreen.StateCreate;
            screen.nameInput = "Bob";
            Host.Frames(1);
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            MenuKit.PressStyle(ScreenStyles.ToggleAlt);
            Check.True(screen.connected, "the switch shows connected");
            MenuKit.Press(TextTable.GetText(DictKey.Ok));
            Check.True(!screen.connected && !MenuKit.State.progress.socialConnected, "the client's answer after create");
        }

        [Test]
        public static void DeletingLoadsTheFirstRemainingProfileKeepingTheCurrentOnesChanges()
        {
            foreach (string name in new[] { "Ann", "Bob", "Cid" })
                MenuKit.Profile(name);
            MenuKit.State.SelectProfile("Bob");
            MenuKit.Open();
            ShowProfiles();
            string delete = TextTable.GetText(DictKey.Delete);
            MenuKit.Press(TextTable.GetText(DictKey.ProfileTitle), 2);
            MenuKit.Press(delete);
            MenuKit.Press("Bob");
            Check.True(MenuKit.IsDrawn(delete + " Bob? " + TextTable.GetText(DictKey.DeleteQuestion)), "the question");
            MenuKit.Press(delete);
            Check.Equal("Ann", MenuKit.State.progress.profileName, "the current one deleted: Ann");
            Check.Equal("Ann,Cid", string.Join(",", PersistentGameState.GetProfileNames().ToArray()), "Bob is gone");

            MenuKit.State.progress.bonusPoints = 500;
            MenuKit.Press("Cid");
            MenuKit.Press(delete);
            Check.Equal("Ann", MenuKit.State.progress.profileName, "still Ann");
            Check.Equal(500, MenuKit.State.progress.bonusPoints, "with her unsaved points");

            MenuKit.Press("Ann");
            MenuKit.Press(delete);
            ProfileScreen screen = Screen;
            Check.True(screen.state == ProfileScreen.StateCreate && screen.tutorialPending, "a new one must be made");
            Check.True(!MenuKit.IsDrawn(TextTable.GetText(DictKey.Cancel)), "without a cancel button");
        }
    }
}
