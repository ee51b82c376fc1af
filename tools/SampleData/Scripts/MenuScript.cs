using NivexEngine;

// The first level's menu, drawn with the default skin and placed by the
// automatic layout: a fixed area holding a Play button that logs its press
// beside a label, and a draggable "Scores" window listing scores in a
// scroll view.
public class MenuScript : MonoBehaviour
{
    Vector2 scroll;
    Rect scores = new Rect(170, 56, 134, 150);

    void OnGUI()
    {
        GUIAutoLayout.BeginFixedArea(new Rect(16, 56, 150, 48));
        GUIAutoLayout.BeginRow();
        if (GUIAutoLayout.Button("Play", GUIAutoLayout.WidthOption(80), GUIAutoLayout.HeightOption(40)))
            Debug.Log("Play pressed");
        GUIAutoLayout.Label("Sample menu");
        GUIAutoLayout.EndRow();
        GUIAutoLayout.EndFixedArea();
        scores = GUIAutoLayout.Window(1, scores, Scores, "Scores");
    }

    void Scores(int id)
    {
        scroll = GUIAutoLayout.BeginScrollView(scroll);
        for (int i = 1; i <= 8; i++)
            GUIAutoLayout.Label(i + ". " + (1000 - i * 75));
        GUIAutoLayout.EndScrollView();
        GUI.MakeWindowDraggable();
    }
}
