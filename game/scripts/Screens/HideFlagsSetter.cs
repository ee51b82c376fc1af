using NivexEngine;

// Keeps the component out of saved scenes once it runs.
public class HideFlagsSetter : MonoBehaviour
{
    void Start()
    {
        Apply();
    }

    public void Apply()
    {
        hideFlags = DisplayComponents.HideFlags;
    }
}
