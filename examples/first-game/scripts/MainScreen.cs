using NivexEngine;

// The first level's screen: a label, a button that counts its clicks into
// the player's preferences (kept from one run to the next) with a sound,
// and a button to the second level.
public class MainScreen : MonoBehaviour
{
    // The key the count is saved under.
    public const string ClicksKey = "clicks";

    // Set by the scene: "asset:skins/Skin" is content/skins/Skin.jsonc.
    public GUISkin skin;
    public string title = "Hello";
    int clicks;

    // Called once, before the first frame: the count saved by an earlier run.
    void Start()
    {
        clicks = PlayerPrefs.GetInt(ClicksKey, 0);
    }

    // Called whenever the GUI is drawn or takes input: the controls are
    // drawn and asked, in one pass, whether they were pressed.
    void OnGUI()
    {
        GUI.skin = skin;
        GUI.matrix = Canvas.Matrix();
        GUI.Label(new Rect(40f, 40f, 880f, Canvas.ControlHeight), title);
        GUI.Label(new Rect(40f, 150f, 880f, Canvas.ControlHeight), "Clicks so far: " + clicks);
        if (GUI.Button(new Rect(40f, 400f, 400f, Canvas.ControlHeight), "Count a click"))
        {
            clicks++;
            PlayerPrefs.SetInt(ClicksKey, clicks);
            // Written now, so that a window closed by force keeps the count.
            PlayerPrefs.Save();
            // The AudioSource on this object, with the scene's clip.
            audio.Play();
            // The log shows in the player's console (and a play waits on it).
            Debug.Log("Clicks " + clicks);
        }
        if (GUI.Button(new Rect(40f, 512f, 400f, Canvas.ControlHeight), "Next level"))
            Application.LoadLevel("Second");
    }
}
