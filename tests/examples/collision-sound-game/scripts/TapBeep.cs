using NivexEngine;

// Beeps in the frame a finger goes down.
public class TapBeep : MonoBehaviour
{
    void Update()
    {
        if (Input.GetMouseButtonDown(0))
        {
            audio.Play();
            Debug.Log("beep in frame " + Time.frameCount);
        }
    }
}
