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

        static void Press(string style, int row)
        {
            List<Drawn> buttons = Drawn.WithStyle(style);
            Check.True(buttons.Count == 5, "five " + style + " buttons drawn, not " + buttons.Count);
            buttons[row].Tap();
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
            // The Intro's steps 0.10, 0, 0.10, 0.10, 0.05 as float products.
            string[] names = TextTable.GetLines(DictKey.UpgradeNames);
            string[] effects = { "+10%", "+0%", "+10%", "+10%", "+5%" };
            for (int k = 0; k < effects.Length; ++k)
                Check.True(Drawn.Shows(names[k] + " " + effects[k]), "row " + k + " reads " + names[k] + " " + effects[k]);
            Check.True(Drawn.Shows(TextTable.GetText(DictKey.Cost) + ": 50 " + TextTable.GetText(DictKey.Points)),
                       "the price line");

            Drawn.WithStyle(ScreenStyles.BackButton)[0].Tap();
            Check.Equal("7", sounds.Heard, "the back button's sound");
            Check.True(ScreenSwitcher.Instance.currentScreen is MainMenuScreen, "the main menu is shown");
            Check.True(!screen.enabled, "the upgrade screen is closed");
        }

        // Row 1 changes nothing in play, yet its purchases are points like
        // any other's: minus returns a pending one, reset a booked one.
        [Test]
        public static void MinusAndResetTakeBackTheSpareRowsPurchase()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(100, new[] { 0, 0, 0, 0, 0 }, out sounds);
            ProgressRecord record = PersistentGameState.Instance.progress;
            Check.True(Drawn.Shows(TextTable.GetLines(DictKey.UpgradeNames)[1] + " +0%"), "the spare row is drawn");
            Press(UpgradeTexts.PlusStyle, 1);
            Check.True(screen.points == 50 && screen.pending[1] == 1, "bought: " + screen.points);
            Press(UpgradeTexts.MinusStyle, 1);
            Check.True(screen.points == 100 && screen.pending[1] == 0, "minus takes it back: " + screen.points);

            Press(UpgradeTexts.PlusStyle, 1);
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
            Check.Equal("0,1,0,0,0", Levels(record.upgradeLevels), "booked on closing");
            Check.Equal(50, record.bonusPoints, "and paid for");
            ScreenSwitcher.Instance.ShowScreen(ScreenId.UpgradeScreen);
            Host.Frames(1);
            Drawn.WithText(screen.resetCaption)[0].Tap();
            Check.Equal("0,0,0,0,0", Levels(record.upgradeLevels), "reset takes the booked level back");
            Check.Equal(100, record.bonusPoints, "and returns its 50");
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
            Check.True(Drawn.Shows("Range +0%"), "the names there are still drawn");
        }

        [Test]
        public static void WithNegativePointsPlusIsInert()
        {
            SoundCueRecorder sounds;
            UpgradeScreen screen = Open(-30, new[] { 0, 0, 0, 0, 0 }, out sounds);
            Press(UpgradeTexts.PlusStyle, 1);
            Check.Equal(-30, screen.points, "no purchase below zero");
            Check.Equal(0, screen.pending[1], "nothing pending");
        }
    }
}
