using NivexEngine;

// "Press" at the top middle, over nothing; "Cover" centred on the box
// "Hidden"; a GUI box "Panel" (which takes no press) centred on the box
// "Paneled". Laid out in parts of the screen, so it fits any size.
public class TwoButtons : MonoBehaviour
{
    void Start()
    {
        Debug.Log("screen " + Screen.width + " x " + Screen.height);
    }

    void OnGUI()
    {
        float w = Screen.width, h = Screen.height;
        if (GUI.Button(new Rect(w * 0.4f, h * 0.05f, w * 0.2f, h * 0.15f), "Press"))
            Debug.Log("pressed Press");
        if (GUI.Button(Around("Hidden"), "Cover"))
            Debug.Log("pressed Cover");
        GUI.Box(Around("Paneled"), "Panel");
    }

    // A rectangle a sixth of the screen wide centred on the object, origin
    // top left.
    static Rect Around(string name)
    {
        float w = Screen.width, h = Screen.height;
        Vector3 at = Camera.main.WorldToScreenPoint(GameObject.Find(name).transform.position);
        return new Rect(at.x - w * 0.08f, h - at.y - h * 0.1f, w * 0.16f, h * 0.2f);
    }
}
