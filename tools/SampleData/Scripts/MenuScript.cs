using NivexEngine;

// The first level's menu, drawn with the default skin: a label under a
// button that logs its press.
public class MenuScript : MonoBehaviour
{
    void OnGUI()
    {
        if (GUI.Button(new Rect(20, 60, 120, 40), "Play"))
            Debug.Log("Play pressed");
        GUI.Label(new Rect(20, 110, 200, 30), "Nivex sample menu");
    }
}
