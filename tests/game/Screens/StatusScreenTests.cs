using NivexEngine;
using NivexTests;

namespace NivexGameTests.Screens
{
    public static class StatusScreenTests
    {
        static ProgressRecord GalleryRecord()
        {
            Host.LoadLevel(Scenes.Gallery);
            Host.Frames(1);
            return PersistentGameState.Instance.progress;
        }

        [Test]
        public static void TheColumnNamesTheLastAchievementOrItsNumber()
        {
            ProgressRecord record = GalleryRecord();
            Host.Frames(1);
            Check.True(Drawn.Shows(StatusTexts.LastAchievement + AchievementId.None), "a new profile's last achievement, 15");
            Check.True(Drawn.Shows(StatusTexts.ChosenChapter + "0"), "and its chapter");
            record.lastAchievement = 42;
            record.chosenChapter = 2;
            Host.Frames(1);
            Check.True(Drawn.Shows(StatusTexts.LastAchievement + "42"), "a value without a member reads as its number");
            Check.True(Drawn.Shows(StatusTexts.ChosenChapter + "2"), "read in every pass");
        }

        [Test]
        public static void WithoutTheGameStateTheColumnIsEmptyAndNothingFails()
        {
            GalleryRecord();
            PersistentGameState.DestroyInstance();
            System.Collections.Generic.List<string> errors = LogRecorder.CaptureErrors(() => Host.Frames(2));
            Check.Equal(0, errors.Count, "no error per pass: " + string.Join(" / ", errors.ToArray()));
            Check.True(Drawn.Shows(StatusTexts.Heading), "the heading is still drawn");
        }

        [Test]
        public static void ADragScrollsTheColumnForTheNextPass()
        {
            GalleryRecord();
            Host.Frames(1);
            StatusScreen screen = (StatusScreen)GameObject.Find("Status").GetComponent(typeof(StatusScreen));
            // Low enough that the second line overflows it.
            screen.areaRect = new Rect(0f, 440f, 440f, 96f);
            Host.Frames(1);
            Drawn line = Drawn.WithText(StatusTexts.LastAchievement + AchievementId.None)[0];
            // The column's scrollbar shows once its lines overflow; its thumb drags.
            Drawn thumb = Drawn.All().Find(d => d.Style.ToLowerInvariant() == "verticalscrollbarthumb");
            Check.True(thumb != null, "the overflowing column shows its scrollbar");
            Drawn.Drag(thumb.Where.x + thumb.Where.width / 2f, thumb.Where.y + 2f, 0f, 12f, 4);
            Check.True(screen.scrollPosition.y > 0f, "the drag scrolled the column: " + screen.scrollPosition);
            Host.Frames(1);
            Drawn moved = Drawn.WithText(StatusTexts.LastAchievement + AchievementId.None)[0];
            Check.True(moved.Where.y < line.Where.y, "the next pass draws it moved: " + moved.Where + " from " + line.Where);
        }
    }
}
