using NivexEngine;

// "Press" at the top middle, over nothing; "Cover" centred on the box
// "Hidden". Laid out in parts of the screen, so it fits any size.
public class TwoButtons : MonoBehaviour
{
    void OnGUI()
    {
        float w = Screen.width, h = Screen.height;
        if (GUI.Button(new Rect(w * 0.4f, h * 0.05f, w * 0.2f, h * 0.15f), "Press"))
            Debug.Log("pressed Press");
        Vector3 hidden = Camera.main.WorldToScreenPoint(GameObject.Find("Hidden").transform.position);
        if (GUI.Button(new Rect(hidden.x - w * 0.08f, h - hidden.y - h * 0.1f, w * 0.16f, h * 0.2f), "Cover"))
            Debug.Log("pressed Cover");
    }
}
