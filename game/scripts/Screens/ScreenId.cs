// The menu object's screens. Each member's name is the class name of the
// screen component it stands for: the switcher finds the screen by it.
public enum ScreenId
{
    MainMenuScreen = 0,
    OptionsScreen = 1,
    AchievementsScreen = 2,
    ProfileScreen = 3,
    LevelSelectScreen = 4,
    UpgradeScreen = 5,
}
