using NivexEngine;

// Turns a short tap on its object's collider into its spot's menu: the
// press must land on the collider and the release stay within TapSlop
// pixels of it, so a drag that pans the camera opens nothing.
public class SpotTapDetector : MonoBehaviour
{
    public const float TapSlop = 20f;

    public BuildSpot Spot;
    public bool Pressed;
    public Vector3 PressPosition;

    void Start()
    {
        Transform parent = transform.parent;
        Spot = parent != null ? parent.GetComponent<BuildSpot>() : null;
    }

    void Update()
    {
        if (Input.GetMouseButtonDown(0) && PointerRay.Hits(collider))
        {
            Pressed = true;
            PressPosition = Input.mousePosition;
        }
        if (Input.GetMouseButtonUp(0) && Pressed)
        {
            // A press is one tap at most: without the reset a later release
            // anywhere near the old press would open the menu again.
            Pressed = false;
            if (Vector3.Distance(Input.mousePosition, PressPosition) <= TapSlop && Spot != null)
                Spot.OpenMenu();
        }
    }
}
