using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using NivexGameTests.Interaction;

namespace NivexGameTests.Screens
{
    public static class UpgradeScreenTests
    {
        // The Menu with the upgrade screen open on a record of `points`
        // bonus points and these levels; the menu's sounds recorded.
        static UpgradeScreen Open(int points, int[] levels, out SoundCueRecorder sounds)
        {
            Host.LoadLevel(Scenes.Menu);
            Host.Frames(1);
            ProgressRecord record = PersistentGameState.Instance.progress;
            record.bonusPoints = points;
            System.Array.Copy(levels, record.upgradeLevels, levels.Length);
            GameObject menu = GameObject.Find("Menu");
            sounds = menu.AddComponent<SoundCueRecorder>();
            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            Host.Frames(1);
            return (UpgradeScreen)menu.GetComponent(typeof(UpgradeScreen));
        }

        // Taps the plus or minus of row `row`; the rows of upgrades that do
        // nothing in play have neither, so the buttons count the others.
        static void Press(string style, int row)
        {
            float[] steps = PersistentGameState.Instance.upgradeSteps;
            int forSale = 0, index = -1;
            for (int k = 0; k < steps.Length; ++k)
            {
                if (k == row)
                    index = steps[k] != 0f ? forSale : -1;
                if (steps[k] != 0f)
                    ++forSale;
            }
            Check.True(index >= 0, "row " + row + " is for sale");
            List<Drawn> buttons = Drawn.WithStyle(style);
            Check.True(buttons.Count == forSale, forSale + " " + style + " buttons drawn, not " + buttons.Count);
            buttons[index].Tap();
        }

        static string Levels(int[] levels)
        {
            return string.Join(",", System.Array.ConvertAll(levels, l => l.ToString()));
        }

        [Test]
        public static void PlusBuysWhileThePointsLastAndClosingBooksThePurchases()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(120, new[] { 0, 0, 0, 0, 0 }, out sounds);
            ProgressRecord record = PersistentGameState.Instance.progress;
            int total = record.TotalScore;
            Check.True(screen.levels == record.upgradeLevels, "the screen works on the record's own table");

            Press(UpgradeTexts.PlusStyle, 0);
            Press(UpgradeTexts.PlusStyle, 0);
            Check.Equal(20, screen.points, "two levels bought");
            Check.True(Drawn.Shows("20") && Drawn.Shows("2"), "the points and the row's level are drawn");
            Press(UpgradeTexts.PlusStyle, 0);
            Check.Equal(20, screen.points, "a third press finds too few points");
            Check.Equal("7,7,7", sounds.Heard, "every press sounds");
            Check.Equal("0,0,0,0,0", Levels(record.upgradeLevels), "nothing booked while the screen is open");

            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            Check.Equal("2,0,0,0,0", Levels(record.upgradeLevels), "closing books the pending levels");
            Check.Equal(20, record.bonusPoints, "and the points left");
            Check.Equal(total, record.TotalScore, "the total score is unchanged");

            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            Host.Frames(1);
            Press(UpgradeTexts.MinusStyle, 0);
            Check.Equal(2, record.upgradeLevels[0] + screen.pending[0], "minus never takes back booked levels");
            Check.Equal(20, screen.points, "and refunds nothing");
            Press(UpgradeTexts.PlusStyle, 2);
            Press(UpgradeTexts.MinusStyle, 2);
            Check.Equal(20, screen.points, "a minus right after a plus returns the 50");
        }

        [Test]
        public static void ResetRefundsBoughtAndPendingLevelsAtOnce()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(40, new[] { 3, 1, 0, 0, 0 }, out sounds);
            screen.pending[0] = 1;
            List<string> log = LogRecorder.Capture(() => Drawn.WithText(screen.resetCaption)[0].Tap());
            ProgressRecord record = PersistentGameState.Instance.progress;
            Check.Equal(290, record.bonusPoints, "(3 + 1 + 1) x 50 + 40, written at once");
            Check.Equal("0,0,0,0,0", Levels(record.upgradeLevels), "every level refunded");
            Check.Equal("0,0,0,0,0", Levels(screen.pending), "and every pending one");
            Check.Equal("1 3|0 1|0 0|0 0|0 0|290", string.Join("|", log.ToArray()), "pending and level per row, then the points");
            Check.Equal("18", sounds.Heard, "the reset's sound");
        }

        [Test]
        public static void RowsShowTheEffectOfOneLevelAndBackReturnsToTheMainMenu()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(10, new[] { 0, 0, 0, 0, 0 }, out sounds);
            // The Intro's steps 0.10, 0, 0.10, 0.10, 0.05 as float products;
            // row 1 does nothing in play and is not listed.
            string[] names = TextTable.GetLines(DictKey.UpgradeNames);
            string[] rows = { names[0] + " +10%", names[2] + " +10%", names[3] + " +10%", names[4] + " +5%" };
            for (int k = 0; k < rows.Length; ++k)
                Check.True(Drawn.Shows(rows[k]), "row " + k + " reads " + rows[k]);
            Check.True(!Drawn.Shows(names[1]) && !Drawn.Shows(names[1] + " +0%"), "no row offers an effect of nothing");
            // The price beside the points' medal, which stands for the word.
            Check.True(Drawn.Shows(TextTable.GetText(DictKey.Cost) + ": 50"), "the price line");

            Drawn.WithStyle(ScreenStyles.BackButton)[0].Tap();
            Check.Equal("7", sounds.Heard, "the back button's sound");
            Check.True(ScreenSwitcher.Instance.currentScreen is MainMenuScreen, "the main menu is shown");
            Check.True(!screen.enabled, "the upgrade screen is closed");
        }

        // An upgrade that does nothing in play is not listed: no name, no
        // plus, no minus, no level. The record keeps the level a save holds
        // for it, every other row still buys, and reset still refunds it.
        [Test]
        public static void AnUpgradeWithoutEffectIsNotListedAndKeepsItsStoredLevel()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(100, new[] { 0, 2, 0, 0, 0 }, out sounds);
            ProgressRecord record = PersistentGameState.Instance.progress;
            float[] steps = PersistentGameState.Instance.upgradeSteps;
            int forSale = System.Array.FindAll(steps, s => s != 0f).Length;
            Check.Equal(0f, steps[1], "the Intro's row 1 has no step");
            Check.Equal(forSale, Drawn.WithStyle(UpgradeTexts.PlusStyle).Count, "a plus for every row with an effect only");
            Check.Equal(forSale, Drawn.WithStyle(UpgradeTexts.MinusStyle).Count, "and a minus likewise");
            Check.Equal(forSale, Drawn.WithStyle(UpgradeTexts.LevelStyle).Count, "and a level likewise");
            Check.True(!Drawn.Shows(TextTable.GetLines(DictKey.UpgradeNames)[1]), "the unused row's name is not drawn");
            Check.True(!Drawn.Shows("2"), "nor its stored level");

            Press(UpgradeTexts.PlusStyle, 4);
            Check.True(screen.points == 50 && screen.pending[4] == 1, "the reward row buys as before: " + screen.points);
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            Check.Equal("0,2,0,0,1", Levels(record.upgradeLevels), "booking leaves the stored level of row 1 as it was");

            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            Host.Frames(1);
            Drawn.WithText(screen.resetCaption)[0].Tap();
            Check.Equal("0,0,0,0,0", Levels(record.upgradeLevels), "reset refunds every level");
            Check.Equal(200, record.bonusPoints, "the 50 left and (2 + 1) x 50");
        }

        [Test]
        public static void AShortNameTableIsReportedOnceAndDrawsEmptyNames()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(10, new[] { 0, 0, 0, 0, 0 }, out sounds);
            screen.upgradeNames = new[] { "Damage", "Range" };
            List<string> errors = LogRecorder.CaptureErrors(() => Host.Frames(3));
            Check.Equal(3, errors.Count, "one error for each missing line, not one per pass: " + string.Join(" / ", errors.ToArray()));
            Check.True(Drawn.Shows(" +10%"), "a missing name draws empty");
            Check.True(Drawn.Shows("Damage +10%"), "the names there are still drawn");
        }

        // A plus the points cannot pay says why, in its own row beside the
        // tap: the price and the points there are. It buys nothing; a plus
        // that can buy takes the note away.
        [Test]
        public static void APlusWithoutThePointsSaysThePriceAndThePointsInItsRow()
        {
            foreach (Language language in new[] { Language.English, Language.Deutsch })
            {
                try
                {
                    SoundCueRecorder sounds;
                    PersistentGameState.Instance.CurrentData = language;
                    UpgradeScreen screen = Open(27, new[] { 0, 0, 0, 0, 0 }, out sounds);
                    Rect plus = Drawn.WithStyle(UpgradeTexts.PlusStyle)[1].Where;
                    Press(UpgradeTexts.PlusStyle, 2);
                    Check.True(screen.points == 27 && screen.pending[2] == 0, language + ": nothing bought");
                    Check.Equal("7", sounds.Heard, language + ": the press sounds");
                    Drawn note = NoteInRow(language.ToString(), ScreenText.Fill(TextTable.GetText(DictKey.PointsShort), 50, 27), plus, 2);
                    Check.True(note.Text.Contains("50") && note.Text.Contains("27"), language + ": price and points: " + note.Text);

                    screen.points = 50;
                    Press(UpgradeTexts.PlusStyle, 0);
                    Check.True(screen.pending[0] == 1 && Drawn.WithStyle(UpgradeTexts.NoteStyle).Count == 0,
                               language + ": a plus that buys takes the note away");
                }
                finally
                {
                    PersistentGameState.Instance.CurrentData = Language.English;
                }
            }
        }

        // The one note drawn: its text, in the tapped button's row before
        // it, in place of that row's name (row `row`, whose effect is 10%),
        // the other rows keeping theirs.
        static Drawn NoteInRow(string what, string text, Rect button, int row)
        {
            List<Drawn> notes = Drawn.WithStyle(UpgradeTexts.NoteStyle);
            Check.Equal(1, notes.Count, what + ": one note");
            Drawn note = notes[0];
            Check.Equal(text, note.Text, what + ": the note");
            Check.True(note.Where.yMin < button.yMax && button.yMin < note.Where.yMax && note.Where.xMax <= button.xMin + 1f,
                       what + ": the note " + note.Where + " stands in the tapped button's row " + button + ", before it");
            string[] names = TextTable.GetLines(DictKey.UpgradeNames);
            Check.True(!Drawn.Shows(names[row] + " +10%"), what + ": in place of the row's name");
            Check.True(Drawn.Shows(names[row == 0 ? 2 : 0] + " +10%"), what + ": the other rows keep theirs");
            return note;
        }

        // A minus with nothing bought on this visit says so in its row,
        // beside the tap, whether the row has booked levels or none; it
        // takes nothing back. A minus that takes back a purchase takes the
        // note away.
        [Test]
        public static void AMinusWithNothingPendingSaysWhyInItsRow()
        {
            foreach (Language language in new[] { Language.English, Language.Deutsch })
            {
                try
                {
                    PersistentGameState.Instance.CurrentData = language;
                    foreach (int booked in new[] { 0, 2 })
                    {
                        string what = language + ", " + booked + " booked";
                        SoundCueRecorder sounds;
                        UpgradeScreen screen = Open(60, new[] { 0, 0, booked, 0, 0 }, out sounds);
                        Rect minus = Drawn.WithStyle(UpgradeTexts.MinusStyle)[1].Where;
                        Press(UpgradeTexts.PlusStyle, 0);
                        List<string> log = LogRecorder.Capture(() => Press(UpgradeTexts.MinusStyle, 2));
                        Check.True(screen.points == 10 && screen.levels[2] == booked && screen.pending[2] == 0,
                                   what + ": nothing taken back");
                        Check.Equal("7,7", sounds.Heard, what + ": the presses sound");
                        Check.True(log.Contains(string.Format(UpgradeTexts.NothingPendingLine, 2)), what + ": logged");
                        NoteInRow(what, TextTable.GetText(DictKey.MinusNothing), minus, 2);

                        Press(UpgradeTexts.MinusStyle, 0);
                        Check.True(screen.points == 60 && Drawn.WithStyle(UpgradeTexts.NoteStyle).Count == 0,
                                   what + ": a minus that takes back takes the note away");
                    }
                }
                finally
                {
                    PersistentGameState.Instance.CurrentData = Language.English;
                }
            }
        }

        [Test]
        public static void WithNegativePointsPlusIsInert()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(-30, new[] { 0, 0, 0, 0, 0 }, out sounds);
            Press(UpgradeTexts.PlusStyle, 2);
            Check.Equal(-30, screen.points, "no purchase below zero");
            Check.Equal(0, screen.pending[2], "nothing pending");
        }
    }
}
