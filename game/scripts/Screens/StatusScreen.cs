using System.Globalization;
using NivexEngine;

// Two values of the current record in a scrolling column: the last
// achievement by its name and the chapter chosen last; a back button to the
// main menu.
public class StatusScreen : ScreenBase
{
    public Rect backButtonRect;
    public Rect areaRect;
    public Vector2 scrollPosition;

    public override void OnGUI()
    {
        base.OnGUI();
        GUIAutoLayout.BeginFixedArea(areaRect);
        GUIAutoLayout.BeginColumn();
        GUIAutoLayout.Label(StatusTexts.Heading);
        DrawValues();
        GUIAutoLayout.EndColumn();
        GUIAutoLayout.EndFixedArea();
        if (DrawBackButton(backButtonRect))
        {
            RequestSound(SoundCue.Button);
            if (ScreenSwitcher.Instance != null)
                ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
        }
    }

    // Read in every pass; a scene without the game's state shows the empty
    // column.
    public void DrawValues()
    {
        scrollPosition = GUIAutoLayout.BeginScrollView(scrollPosition);
        PersistentGameState state = PersistentGameState.Instance;
        ProgressRecord record = state != null ? state.progress : null;
        if (record != null)
        {
            // A value without a member prints as its number.
            GUIAutoLayout.Label(StatusTexts.LastAchievement + ((AchievementId)record.lastAchievement).ToString());
            GUIAutoLayout.Label(StatusTexts.ChosenChapter + record.chosenChapter.ToString(CultureInfo.InvariantCulture));
        }
        GUIAutoLayout.EndScrollView();
    }
}
