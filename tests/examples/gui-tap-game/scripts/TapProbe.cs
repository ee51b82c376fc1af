using NivexEngine;

// Logs each press that reaches its box; one on the box under the button
// "Cover" is an error, since the button takes that tap.
public class TapProbe : MonoBehaviour
{
    void OnMouseDown()
    {
        if (name == "Hidden")
            Debug.LogError("down Hidden, under the button Cover");
        else
            Debug.Log("down " + name);
    }
}
