using System;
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

        // One damaged field of a restored record, and what loading makes of it.
        class DamagedRecord
        {
            public string what;
            public Action damage;
            public int bonus = 70;
            public string upgrades = "2,0,0,0,1";
            public float best = 120f;
            public string stages = "1,0,0";
            // Another field the row damages, as the record holds it after the load.
            public Func<ProgressRecord, string> other = record => "";
            public string otherValue = "";
            public string[] lines;
        }

        static string Joined(int[] values)
        {
            return string.Join(",", Array.ConvertAll(values, value => value.ToString()));
        }

        // A record restored under Pat's key is Pat's: a damaged name is
        // repaired and the progress kept, also in the next save; a field out
        // of range is repaired with a line of its own, the rest kept. A
        // value the codec cannot read (a boolean neither 0 nor 1, an entry of
        // another kind) takes the fresh record's value, with the codec's line.
        [Test]
        public static void ADamagedFieldOfARestoredRecordIsRepairedAndTheRestKept()
        {
            const string pat = "Pat";
            string nameLine = string.Format(LogLines.ProfileNameRepaired, pat);
            DamagedRecord[] rows = {
                new DamagedRecord { what = "another name",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "profileName"), "Pax"),
                                    lines = new[] { nameLine } },
                new DamagedRecord { what = "a name of 1 MB",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "profileName"), new string('P', 1 << 20)),
                                    lines = new[] { nameLine } },
                // A lone surrogate has no UTF-8 form: the name comes back as
                // no text the record was saved with.
                new DamagedRecord { what = "a name that is no text",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "profileName"), "P\uD800t"),
                                    lines = new[] { nameLine } },
                new DamagedRecord { what = "bonus below 0",
                                    damage = () => PlayerPrefs.SetInt(Stored(pat, "bonusPoints"), int.MinValue),
                                    bonus = 0,
                                    lines = new[] { "Progress record Pat: bonusPoints was -2147483648, repaired to 0" } },
                new DamagedRecord { what = "upgrade levels out of range",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "upgradeLevels"), "-5\t0\t0\t0\t99999"),
                                    upgrades = "0,0,0,0,9999",
                                    lines = new[] { "Progress record Pat: upgradeLevels[0] was -5, repaired to 0",
                                                    "Progress record Pat: upgradeLevels[4] was 99999, repaired to 9999" } },
                // The preferences read 1e39, past a float's range, as infinity.
                new DamagedRecord { what = "an infinite best score",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "bestScore"), "1e39"),
                                    best = 0f,
                                    lines = new[] { "Progress record Pat: bestScore was Infinity, repaired to 0" } },
                // Past what the results show as an int.
                new DamagedRecord { what = "a best score of 3.4e38",
                                    damage = () => PlayerPrefs.SetFloat(Stored(pat, "bestScore"), 3.4e38f),
                                    best = 2147483520f,
                                    lines = new[] { "Progress record Pat: bestScore was 3.4E+38, repaired to 2147483520" } },
                new DamagedRecord { what = "a best score that is no number",
                                    damage = () => PlayerPrefs.SetFloat(Stored(pat, "bestScore"), float.NaN),
                                    best = 0f,
                                    lines = new[] { "Progress record Pat: bestScore was NaN, repaired to 0" } },
                // More stages than a chapter has: the chapter is done.
                new DamagedRecord { what = "stages past the chapter's three",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "completedStages"), "2147483647\t0\t0"),
                                    stages = "3,0,0",
                                    lines = new[] { "Progress record Pat: completedStages[0] was 2147483647, repaired to 3" } },
                // What a total wrapped past the most an int holds left.
                new DamagedRecord { what = "a score total below 0",
                                    damage = () => PlayerPrefs.SetInt(Stored(pat, "scoreTotal"), -2147483589),
                                    other = record => record.scoreTotal.ToString(), otherValue = "0",
                                    lines = new[] { "Progress record Pat: scoreTotal was -2147483589, repaired to 0" } },
                new DamagedRecord { what = "a tally total below 0",
                                    damage = () => PlayerPrefs.SetInt(Stored(pat, "tallyTotal"), -2147483647),
                                    other = record => record.tallyTotal.ToString(), otherValue = "0",
                                    lines = new[] { "Progress record Pat: tallyTotal was -2147483647, repaired to 0" } },
                // Saved off; a switch the codec cannot read is on, as a fresh record's.
                new DamagedRecord { what = "music switch 2",
                                    damage = () => PlayerPrefs.SetInt(Stored(pat, "musicOn"), 2),
                                    other = record => record.musicOn.ToString(), otherValue = "True",
                                    lines = new[] { "PrefsStore: " + Stored(pat, "musicOn") + " does not hold a Boolean; the member keeps its value" } },
                new DamagedRecord { what = "music switch NaN",
                                    damage = () => PlayerPrefs.SetFloat(Stored(pat, "musicOn"), float.NaN),
                                    other = record => record.musicOn.ToString(), otherValue = "True",
                                    lines = new[] { "PrefsStore: " + Stored(pat, "musicOn") + " does not hold a Boolean; the member keeps its value" } },
                new DamagedRecord { what = "bonus points of another kind",
                                    damage = () => Host.SetEntryOfKind(Stored(pat, "bonusPoints"), "q", "70"),
                                    bonus = 10,
                                    lines = new[] { "PrefsStore: " + Stored(pat, "bonusPoints") + " does not hold a Int32; the member keeps its value" } },
                // A save from before the stages' best scores were kept lists
                // no such table: the fresh record's, without a line.
                new DamagedRecord { what = "a save without the stages' best scores",
                                    damage = () => {
                                        PlayerPrefs.DeleteKey(Stored(pat, "stageBestScores"));
                                        string root = pat + "|Progress|0|f0";
                                        PlayerPrefs.SetString(root, PlayerPrefs.GetString(root).Replace("^stageBestScores", ""));
                                    },
                                    other = record => Joined(record.stageBestScores), otherValue = "0,0,0,0,0,0,0,0,0",
                                    lines = new string[0] },
                new DamagedRecord { what = "stages' best scores cut short and below 0",
                                    damage = () => PlayerPrefs.SetString(Stored(pat, "stageBestScores"), "-4\t7"),
                                    other = record => Joined(record.stageBestScores), otherValue = "0,7,0,0,0,0,0,0,0",
                                    lines = new[] { "Progress record Pat: stageBestScores.Length was 2, repaired to 9",
                                                    "Progress record Pat: stageBestScores[0] was -4, repaired to 0" } },
                // Only listed profiles are saved: unlisted, the next win would be lost.
                new DamagedRecord { what = "the profile missing from the list",
                                    damage = () => PlayerPrefs.DeleteKey(SaveKeys.ProfilePrefix + "0"),
                                    other = record => ProgressStore.IndexOfProfile(pat).ToString(), otherValue = "0",
                                    lines = new[] { string.Format(LogLines.ProfileRelisted, pat) } },
            };
            PersistentGameState state = PersistentGameState.Instance;
            Check.True(state.CreateProfile(pat), "a new profile");
            foreach (DamagedRecord row in rows)
            {
                state.progress.bonusPoints = 70;
                state.progress.completedStages = new[] { 1, 0, 0 };
                state.progress.upgradeLevels = new[] { 2, 0, 0, 0, 1 };
                state.progress.bestScore = 120f;
                state.progress.stageBestScores = new int[9];
                state.progress.musicOn = false;
                state.SaveProfile();
                row.damage();

                List<string> log = LogRecorder.Capture(() => state.LoadProfile(pat));
                List<string> repairs = log.FindAll(line => line.StartsWith("Profile Pat") ||
                                                           line.StartsWith("Progress record ") ||
                                                           line.StartsWith("PrefsStore: "));
                Check.Equal(string.Join("|", row.lines), string.Join("|", repairs.ToArray()), row.what + ": one line each");
                ProgressRecord record = state.progress;
                Check.Equal(pat, record.profileName, row.what + ": the key's name");
                Check.Equal(row.stages, Joined(record.completedStages), row.what + ": stages");
                Check.Equal(row.bonus, record.bonusPoints, row.what + ": bonus");
                Check.Equal(row.upgrades, Joined(record.upgradeLevels), row.what + ": upgrades");
                Check.Equal(row.best, record.bestScore, row.what + ": best score");
                Check.Equal(row.otherValue, row.other(record), row.what + ": the field damaged");

                // The save after a win writes the record back under its own name.
                state.SaveProfile();
                Check.Equal(pat, PlayerPrefs.GetString(Stored(pat, "profileName")), row.what + ": name saved");
                Check.Equal(row.bonus, PlayerPrefs.GetInt(Stored(pat, "bonusPoints")), row.what + ": bonus saved");
                Check.Equal(row.stages.Replace(',', '\t'), PlayerPrefs.GetString(Stored(pat, "completedStages")),
                            row.what + ": stages saved");
            }
        }
    }
}
