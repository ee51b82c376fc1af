using NivexEngine;

// A menu screen: so far its frame and a back button to the main menu.
public class MainMenuScreen : ScreenBase
{
    public Rect backButtonRect;

    public override void OnGUI()
    {
        base.OnGUI();
        if (DrawBackButton(backButtonRect) && ScreenSwitcher.Instance != null)
            ScreenSwitcher.Instance.ShowScreen(ScreenId.MainMenuScreen);
    }
}
