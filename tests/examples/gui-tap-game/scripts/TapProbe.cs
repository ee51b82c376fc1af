using NivexEngine;

// Logs each press that reaches its box; one on a box under the GUI (the
// button "Cover", the GUI box "Panel") is an error, since the GUI has it.
public class TapProbe : MonoBehaviour
{
    void OnMouseDown()
    {
        if (name == "Open")
            Debug.Log("down " + name);
        else
            Debug.LogError("down " + name + ", under the GUI");
    }
}
