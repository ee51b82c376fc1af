using NivexEngine;

// The frame every menu screen shares: its skin (the switcher's shared one
// when it has none of its own), a background over the whole screen, and a
// GUI matrix that stretches a 960 x 640 canvas onto the real screen, so
// screens lay out their controls in those reference units.
public class ScreenBase : MonoBehaviour
{
    public const float CanvasWidth = 960f;
    public const float CanvasHeight = 640f;

    public GUISkin skin;
    public Texture background;
    public string onStyleName;
    public string offStyleName;
    public string altStyleName;
    public string extraStyleName;
    public float backgroundAlpha;
    public Rect backgroundRect;

    public ScreenBase()
    {
        onStyleName = ScreenStyles.ToggleOn;
        offStyleName = ScreenStyles.ToggleOff;
        altStyleName = ScreenStyles.ToggleAlt;
        extraStyleName = ScreenStyles.Extra;
        backgroundAlpha = 1f;
    }

    // Derived screens call this first in their own pass.
    public virtual void OnGUI()
    {
        if (skin == null)
        {
            ScreenSwitcher switcher = ScreenSwitcher.Instance;
            if (switcher != null)
                skin = switcher.sharedSkin;
        }
        GUI.skin = skin;
        GUI.color = new Color(1f, 1f, 1f, backgroundAlpha);
        backgroundRect.width = (float)Screen.width;
        backgroundRect.height = (float)Screen.height;
        if (background != null)
            GUI.DrawTexture(backgroundRect, background);
        GUI.color = new Color(1f, 1f, 1f, 1f);
        GUI.matrix = CanvasMatrix();
    }

    // The canvas's stretch onto the screen, each side on its own.
    public static Matrix4x4 CanvasMatrix()
    {
        return Matrix4x4.Scale(new Vector3((float)(Screen.width / (double)CanvasWidth),
                                           (float)(Screen.height / (double)CanvasHeight), 1f));
    }

    public bool DrawBackButton(Rect where)
    {
        return DrawImageButton(where, ScreenStyles.BackButton);
    }

    public bool DrawSecondaryButton(Rect where)
    {
        return DrawImageButton(where, ScreenStyles.SecondaryButton);
    }

    public bool DrawTertiaryButton(Rect where)
    {
        return DrawImageButton(where, ScreenStyles.TertiaryButton);
    }

    bool DrawImageButton(Rect where, string styleName)
    {
        GUIStyle style = SharedStyle(styleName);
        return style != null && GUI.Button(where, string.Empty, style);
    }

    // The image buttons look the same on every screen: always the shared
    // skin's styles, even on a screen with a skin of its own.
    static GUIStyle SharedStyle(string styleName)
    {
        ScreenSwitcher switcher = ScreenSwitcher.Instance;
        GUISkin shared = switcher != null ? switcher.sharedSkin : null;
        return shared != null ? shared.GetStyle(styleName) : null;
    }

    // The screen's sound, played by the menu object's sound player. Not
    // named after the message: a screen would receive its own request.
    protected void RequestSound(SoundCue cue)
    {
        SendMessage(Messages.PlaySound, cue, MessageOptions.DontRequireReceiver);
    }
}
