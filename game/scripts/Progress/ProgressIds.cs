// The indices of a profile's per-chapter, per-upgrade and per-achievement
// tables, and the stages a chapter is played at.
public enum ChapterId
{
    Chapter00 = 0,
    Chapter01 = 1,
    Chapter02 = 2,
}

public enum StageId
{
    Easy = 0,
    Normal = 1,
    Hard = 2,
}

// 0 raises guards' damage, 2 their health, 3 their armour; 4 scales the
// points a finished level earns.
public enum UpgradeId
{
    Damage = 0,
    Range = 1,
    Health = 2,
    Armour = 3,
    Reward = 4,
}

public enum AchievementId
{
    FirstRun = 0,
    Score500 = 1,
    Score1000 = 2,
    Score2500 = 3,
    AllEasy = 4,
    AllNormal = 5,
    AllHard = 6,
    Reviewer = 7,
    TwoGuards = 8,
    OneGuard = 9,
    Tally50 = 10,
    Tally100 = 11,
    Tally250 = 12,
    HardFlawless = 13,
    ScoreTotal = 14,
    None = 15,
}
