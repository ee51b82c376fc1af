// The tutorial's steps in the order they come; each shows the line of the
// tutorial text with its number.
public enum TutorialStep
{
    LookAtSpawn = 0,
    LookAtGoal = 1,
    OpenBuildMenu = 2,
    ChooseGuard = 3,
    FirstWave = 4,
    OpenUpgradeMenu = 5,
    ChooseUpgrade = 6,
    SecondWave = 7,
    Finish = 8,
    Leaving = 9,
}
