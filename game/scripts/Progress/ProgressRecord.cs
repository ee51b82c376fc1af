using System;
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

    public int TotalScore
    {
        get
        {
            int total = bonusPoints;
            foreach (int level in upgradeLevels)
                total += level * 50;
            return total;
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

    // Points earned add up to the most an int holds, never round to below 0.
    public void AddBonusPoints(int points)
    {
        long sum = (long)bonusPoints + points;
        bonusPoints = sum > int.MaxValue ? int.MaxValue : sum < 0 ? 0 : (int)sum;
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
        for (int chapter = 0; chapter < completedStages.Length; ++chapter)
        {
            if (completedStages[chapter] < 0 || completedStages[chapter] > StageCount)
                completedStages[chapter] = Repaired("completedStages[" + chapter + "]", completedStages[chapter], 0);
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
        for (int upgrade = 0; upgrade < upgradeLevels.Length; ++upgrade)
        {
            int level = upgradeLevels[upgrade];
            if (level < 0 || level > Profiles.UpgradeLevelMax)
                upgradeLevels[upgrade] = Repaired("upgradeLevels[" + upgrade + "]", level,
                                                  level < 0 ? 0 : Profiles.UpgradeLevelMax);
        }
        // An infinite best score would be saved as "inf" and shown as a
        // negative number.
        if (float.IsNaN(bestScore) || float.IsInfinity(bestScore))
            bestScore = Repaired("bestScore", bestScore, 0f);
    }

    private T Repaired<T>(string field, T was, T now)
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
