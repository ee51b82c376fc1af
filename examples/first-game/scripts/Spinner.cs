using NivexEngine;

// Turns its object about its up axis. A script is a class deriving from
// MonoBehaviour, in any file under scripts/: a scene names it by its class
// ("script": "Spinner"), whatever the file is called. Its public fields are
// set by the scene (content/scenes/Main.jsonc sets degreesPerSecond).
public class Spinner : MonoBehaviour
{
    public float degreesPerSecond = 90f;

    // Called once a frame. Time.deltaTime is the frame's length in seconds,
    // so the cube turns at the same speed whatever the frame rate.
    void Update()
    {
        transform.Rotate(0f, degreesPerSecond * Time.deltaTime, 0f);
    }
}
