using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // The first level's tutorial in every language the game offers.
    public static class TutorialLanguagesTests
    {
        // Each step's wrapped lines fit the box's height in every language,
        // the longer ones' as the English.
        [Test]
        public static void EveryStepsTextFitsTheBoxInEveryLanguage()
        {
            try
            {
                foreach (Language language in System.Enum.GetValues(typeof(Language)))
                {
                    Host.ResetForTest("EveryStepsTextFitsTheBoxInEveryLanguage " + language);
                    PersistentGameState.Instance.CreateProfile("Pat");
                    PersistentGameState.Instance.progress.tutorialPending = true;
                    PersistentGameState.Instance.CurrentData = language;
                    Host.LoadLevel(Scenes.ChapterPrefix + "00");
                    Host.Frames(1);
                    Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
                    Check.Equal(TextTable.GetText(DictKey.TutorialSteps), string.Join("\n", tutorial.Texts),
                                language + ": the steps in the language");
                    foreach (string text in tutorial.Texts)
                    {
                        float height = tutorial.BoxStyle.CalcHeight(text, null, tutorial.BoxRect.width);
                        Check.True(height <= tutorial.BoxRect.height, language + ": '" + text + "' takes " + height +
                                   " units of the box's " + tutorial.BoxRect.height);
                    }
                }
            }
            finally
            {
                // The table outlives the test: the next one starts in English.
                TextTable.CurrentLanguage = Language.English;
            }
        }
    }
}
