using NivexEngine;

// The first line of the chapter endings' text, in screen pixels.
public class TextPanel : MonoBehaviour
{
    public string[] lines;
    public string text = "";
    public GUISkin skin;
    public GUIStyle style;

    void Start()
    {
        LoadText();
    }

    // A missing text leaves the panel empty; the error is the engine's log
    // line of the exception, once.
    public void LoadText()
    {
        lines = TextTable.GetLines(DictKey.ChapterEnds);
        text = lines[0];
    }

    public void OnGUI()
    {
        GUI.skin = skin;
        GUI.Label(new Rect(50f, 50f, 400f, 400f), text, style);
    }
}
