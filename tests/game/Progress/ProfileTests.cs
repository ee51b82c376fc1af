using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Progress
{
    // Profiles through the real store and the first scene's save manager.
    public static class ProfileTests
    {
        static string Stored(string profile, string field)
        {
            return profile + "|Progress|0|f0|" + field;
        }

        [Test]
        public static void AFreshStartCreatesAndSavesTheUnlistedDefaultProfile()
        {
            PersistentGameState.DestroyInstance();
            Host.LoadLevel("Intro");
            PersistentGameState state = PersistentGameState.Instance;
            Check.Equal("Guest", state.progress.profileName, "the default profile");
            Check.Equal(10, PlayerPrefs.GetInt(Stored("Guest", "bonusPoints")), "saved with its bonus");
            Check.Equal("Guest", ProgressStore.GetCurrentProfile(), "and current");
            Check.True(state.progress.musicOn && state.progress.soundEffectsOn && state.progress.tutorialPending,
                       "its switches on");
            Check.Equal(0, PersistentGameState.GetProfileNames().Count, "never listed");
            state.CreateProfile("Ann");
            Check.Equal("Ann", string.Join(",", PersistentGameState.GetProfileNames().ToArray()), "only the others");
        }

        [Test]
        public static void SelectingSavesTheOutgoingProfileLoadingDoesNot()
        {
            PersistentGameState state = PersistentGameState.Instance;
            Check.True(state.CreateProfile("Ann"), "a new name");
            state.progress.bonusPoints = 77;
            List<Language> languagesSeen = new List<Language>();
            state.ProfileLoaded += (sender, arguments) => languagesSeen.Add(TextTable.CurrentLanguage);
            state.SelectProfile("Bob");
            Check.Equal(77, PlayerPrefs.GetInt(Stored("Ann", "bonusPoints")), "Ann saved on the way out");
            Check.Equal("Bob", state.progress.profileName, "Bob has no save: a fresh record");
            Check.Equal(10, state.progress.bonusPoints, "fresh");
            Check.Equal(1, languagesSeen.Count, "one notice");
            Check.Equal(state.progress.language, languagesSeen[0], "after the language was set");

            state.progress.bonusPoints = 5;
            state.LoadProfile("Ann");
            Check.True(!PlayerPrefs.HasKey(Stored("Bob", "bonusPoints")), "loading saves nothing");
            Check.Equal(77, state.progress.bonusPoints, "Ann's record back");

            Check.True(!state.CreateProfile("Ann"), "Ann exists");
            Check.Equal(77, state.progress.bonusPoints, "her record kept");
            Check.Equal(77, PlayerPrefs.GetInt(Stored("Ann", "bonusPoints")), "and her save");
        }

        [Test]
        public static void ALoadedRecordOutOfRangeIsRepaired()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.CreateProfile("Odd");
            PlayerPrefs.SetInt(Stored("Odd", "chosenStage"), 7);
            PlayerPrefs.SetInt(Stored("Odd", "lastAchievement"), 40);
            List<string> log = LogRecorder.Capture(() => state.LoadProfile("Odd"));
            Check.Equal(0, state.progress.chosenStage, "stage");
            Check.Equal(15, state.progress.lastAchievement, "achievement");
            Check.Equal(2, log.FindAll(line => line.StartsWith("Progress record Odd")).Count, "one warning each");
        }
    }
}
