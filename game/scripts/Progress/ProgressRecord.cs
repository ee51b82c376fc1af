using System;
using System.Collections.Generic;
using System.Globalization;
using NivexEngine;

// One profile's progress: stages completed per chapter, upgrades bought,
// achievements earned, points, and the player's choices and switches.
[Serializable]
public class ProgressRecord
{
    public const int StageCount = 3;

    public string profileName;
    public int[] completedStages;
    public int[] upgradeLevels;
    public bool[] achievements;
    public int bonusPoints;
    public Language language;
    public float bestScore;
    public int lastAchievement;
    public int chosenChapter;
    public bool runPending;
    public int chosenStage;
    public bool introStoryOn;
    public bool option4On;
    public bool musicOn;
    public bool soundEffectsOn;
    public bool showTutorial;
    public bool socialConnected;
    public int tallyTotal;
    public int scoreTotal;
    public bool tutorialPending;
    // The best score a won run made of each stage, chapter by chapter
    // (StageCount entries a chapter); 0 where none is known.
    public int[] stageBestScores;

    public ProgressRecord()
        : this("")
    {
#if TEST_RECORD_CONSTRUCTOR_THROWS
        // Only in an assembly built for a test: the constructor a restore
        // calls fails as one whose body is damaged does.
        throw new BadImageFormatException("ProgressRecord..ctor fails in this test build");
#endif
    }

    public ProgressRecord(string name)
    {
        profileName = name;
        completedStages = new int[Enum.GetValues(typeof(ChapterId)).Length];
        upgradeLevels = new int[Enum.GetValues(typeof(UpgradeId)).Length];
        achievements = new bool[Enum.GetValues(typeof(AchievementId)).Length];
        stageBestScores = new int[completedStages.Length * StageCount];
        bonusPoints = 10;
        language = Language.English;
        lastAchievement = (int)AchievementId.None;
        introStoryOn = true;
        option4On = true;
        musicOn = true;
        soundEffectsOn = true;
        showTutorial = true;
        tutorialPending = true;
    }

    public int CountReachedLevels()
    {
        int reached = 0;
        foreach (int stages in completedStages)
        {
            if (stages > 0)
                reached += 1;
        }
        return reached;
    }

    // Summed wide: a saturated bonus plus any upgrade would wrap an int.
    public int TotalScore
    {
        get
        {
            long total = bonusPoints;
            foreach (int level in upgradeLevels)
                total += level * 50L;
            return StoredNumbers.Saturated(total, 0);
        }
    }

    // The best score as the screens show it: whole, and within what an int
    // holds however the record was edited.
    public int ShownBestScore
    {
        get
        {
            if (float.IsNaN(bestScore) || bestScore <= 0f)
                return 0;
            return bestScore >= Profiles.BestScoreMax ? Profiles.BestScoreMax : (int)bestScore;
        }
    }

    // What the upgrades bought of a kind add up to; nothing without the
    // game state that holds the step of each kind.
    public float GetUpgradeValue(int kind)
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null)
            return 0f;
        return upgradeLevels[kind] * state.upgradeSteps[kind];
    }

    // Points earned, guards counted and scores made add up to the most an
    // int holds, never round to below 0. The preferences keep each as an
    // int, as every saved file has it; a total that reaches the top says so
    // once a run, since what is added past it is no longer counted.
    public void AddBonusPoints(int points)
    {
        bonusPoints = AddedToTotal("bonusPoints", bonusPoints, points);
    }

    public void AddToTallyTotal(int guards)
    {
        tallyTotal = AddedToTotal("tallyTotal", tallyTotal, guards);
    }

    public void AddToScoreTotal(int score)
    {
        scoreTotal = AddedToTotal("scoreTotal", scoreTotal, score);
    }

    // The records' totals that have said they are at the top, by profile
    // and field: a record is made anew at every load.
    private static readonly HashSet<string> totalsAtTheTop = new HashSet<string>();

    private int AddedToTotal(string field, int total, long amount)
    {
        if (amount > 0 && total + amount > int.MaxValue && totalsAtTheTop.Add(profileName + "|" + field))
            Debug.LogWarning(string.Format(CultureInfo.InvariantCulture, LogLines.TotalAtTheTop, profileName, field,
                                           int.MaxValue));
        return StoredNumbers.SaturatingAdd(total, amount, 0);
    }

    // A stage counts as won once its chapter's record passes it.
    public bool StageWon(int chapter, int stage)
    {
        return chapter >= 0 && chapter < completedStages.Length && stage >= 0 && stage < completedStages[chapter];
    }

    public int StageBestScore(int chapter, int stage)
    {
        int index = chapter * StageCount + stage;
        if (stageBestScores == null || stage < 0 || stage >= StageCount || index < 0 || index >= stageBestScores.Length)
            return 0;
        return stageBestScores[index];
    }

    // A won run's score kept as its stage's best when it beats it.
    public void RecordStageScore(int chapter, int stage, int score)
    {
        int index = chapter * StageCount + stage;
        if (stageBestScores == null || stage < 0 || stage >= StageCount || index < 0 || index >= stageBestScores.Length)
            return;
        if (score > stageBestScores[index])
            stageBestScores[index] = score;
    }

    public int GetLevelResult(int level)
    {
        return completedStages[level];
    }

    // A record read back from the preferences may have been edited: values
    // the game cannot index with are put back in range, each with one
    // warning; what is in range stays.
    public void Repair()
    {
        completedStages = Resized("completedStages", completedStages, Enum.GetValues(typeof(ChapterId)).Length);
        upgradeLevels = Resized("upgradeLevels", upgradeLevels, Enum.GetValues(typeof(UpgradeId)).Length);
        achievements = Resized("achievements", achievements, Enum.GetValues(typeof(AchievementId)).Length);
        stageBestScores = Resized("stageBestScores", stageBestScores, completedStages.Length * StageCount);
        for (int entry = 0; entry < stageBestScores.Length; ++entry)
        {
            if (stageBestScores[entry] < 0)
                stageBestScores[entry] = Repaired("stageBestScores[" + entry + "]", stageBestScores[entry], 0);
        }
        // More stages than a chapter has means the chapter is done.
        for (int chapter = 0; chapter < completedStages.Length; ++chapter)
        {
            int stages = completedStages[chapter];
            if (stages < 0 || stages > StageCount)
                completedStages[chapter] = Repaired("completedStages[" + chapter + "]", stages, stages < 0 ? 0 : StageCount);
        }
        if (!Enum.IsDefined(typeof(StageId), chosenStage))
            chosenStage = Repaired("chosenStage", chosenStage, (int)StageId.Easy);
        if (!Enum.IsDefined(typeof(ChapterId), chosenChapter))
            chosenChapter = Repaired("chosenChapter", chosenChapter, (int)ChapterId.Chapter00);
        if (!Enum.IsDefined(typeof(AchievementId), lastAchievement))
            lastAchievement = Repaired("lastAchievement", lastAchievement, (int)AchievementId.None);
        if (!Enum.IsDefined(typeof(Language), language))
            language = (Language)Repaired("language", (int)language, (int)Language.English);
        if (bonusPoints < 0)
            bonusPoints = Repaired("bonusPoints", bonusPoints, 0);
        if (tallyTotal < 0)
            tallyTotal = Repaired("tallyTotal", tallyTotal, 0);
        if (scoreTotal < 0)
            scoreTotal = Repaired("scoreTotal", scoreTotal, 0);
        for (int upgrade = 0; upgrade < upgradeLevels.Length; ++upgrade)
        {
            int level = upgradeLevels[upgrade];
            if (level < 0 || level > Profiles.UpgradeLevelMax)
                upgradeLevels[upgrade] = Repaired("upgradeLevels[" + upgrade + "]", level,
                                                  level < 0 ? 0 : Profiles.UpgradeLevelMax);
        }
        // The results show the best score as an int: one past what an int
        // holds would show as a negative number. One that is no finite
        // number was never made by play.
        if (float.IsNaN(bestScore) || float.IsInfinity(bestScore) || bestScore < 0f)
            bestScore = Repaired("bestScore", bestScore, 0f);
        else if (bestScore > Profiles.BestScoreMax)
            bestScore = Repaired("bestScore", bestScore, Profiles.BestScoreMax);
    }

    private T Repaired<T>(string field, object was, T now)
    {
        Debug.LogWarning(string.Format(CultureInfo.InvariantCulture, LogLines.RecordRepaired, profileName, field, was, now));
        return now;
    }

    private T[] Resized<T>(string field, T[] values, int length)
    {
        if (values != null && values.Length == length)
            return values;
        T[] resized = new T[length];
        if (values != null)
            Array.Copy(values, resized, Math.Min(values.Length, length));
        Debug.LogWarning(string.Format(LogLines.RecordRepaired, profileName, field + ".Length",
                                       values != null ? values.Length : 0, length));
        return resized;
    }
}
