using NivexEngine;

// The second level's screen: what it shows, and the way back.
public class SecondScreen : MonoBehaviour
{
    public GUISkin skin;

    void OnGUI()
    {
        GUI.skin = skin;
        GUI.matrix = Canvas.Matrix();
        GUI.Label(new Rect(40f, 40f, 880f, Canvas.ControlHeight), "The second level");
        // Levels go by the names of global.jsonc's "levels" (or their index).
        if (GUI.Button(new Rect(40f, 512f, 400f, Canvas.ControlHeight), "Back"))
            Application.LoadLevel("Main");
    }
}
