using NivexEngine;

// The frame's one-finger drag and two-finger pinch, measured once a frame
// by the component on a level object (made on demand by Instance) for the
// camera framing: the drag in pixels and, smoothed, in world units at the
// main camera's distance; the pinch as the change of the fingers' distance,
// or, with no finger down, the mouse wheel.
public class TouchInput : MonoBehaviour
{
    public static float DragSmoothing;
    public static Vector3 LastPointer = Vector3.zero;
    public static float LastPinchDistance = 0f;
    public static float PinchDistance = 0f;
    public static float ZoomDelta;
    public static Vector3 DragDelta = Vector3.zero;
    public static Vector3 WorldDrag;
    private static TouchInput instance = null;

    public bool PinchStarting;

    public static TouchInput Instance
    {
        get
        {
            if (instance == null)
                new GameObject(Services.TouchInput).AddComponent<TouchInput>();
            return instance;
        }
        set { instance = value; }
    }

    // A press begun on a HUD button or the tutorial's box is a tap on it,
    // never a drag of the map: the finger's small slide as it taps fast
    // forward would glide the camera.
    static bool pressOnControl;

    public static bool IsDragging()
    {
        return Input.GetMouseButton(0) && Input.touchCount < 2 && !pressOnControl;
    }

    public static bool IsPinching()
    {
        return Input.touchCount == 2 && !HasEnded(Input.GetTouch(0)) && !HasEnded(Input.GetTouch(1));
    }

    static bool HasEnded(Touch touch)
    {
        return touch.phase == TouchPhase.Ended;
    }

    void Awake()
    {
        if (instance == null)
            instance = this;
    }

    void Start()
    {
        LastPointer = Input.mousePosition;
    }

    void OnDestroy()
    {
        if (instance == this)
            instance = null;
    }

    void Update()
    {
        // The level's own companion measures; a second one would measure twice.
        if (instance != this)
            return;
        Vector3 pointer = Input.mousePosition;
        if (Input.GetMouseButtonDown(0))
        {
            pressOnControl = RadialMenu.InPassiveRect(new Vector2(pointer.x, pointer.y));
            WorldDrag = Vector3.zero;
            DragDelta = Vector3.zero;
            LastPointer = pointer;
        }
        Camera view = Camera.main;
        if (IsDragging() && view != null)
        {
            float z = Mathf.Abs(view.transform.position.z);
            Vector3 a = view.ScreenToWorldPoint(LastPointer + Vector3.forward * z);
            Vector3 b = view.ScreenToWorldPoint(pointer + Vector3.forward * z);
            WorldDrag = Vector3.Lerp(WorldDrag, b - a, DragSmoothing);
            DragDelta = pointer - LastPointer;
            LastPointer = pointer;
        }
        else
        {
            if (!Input.GetMouseButton(0))
                pressOnControl = false;
            // An ended drag leaves nothing behind: the framing may run
            // before this in the frame of the next press and would move the
            // camera by the last drag again.
            WorldDrag = Vector3.zero;
            DragDelta = Vector3.zero;
        }
        ZoomDelta = MeasureZoom();
    }

    // Only a moving pinch or the wheel zooms: fingers held still, one or
    // three fingers, or a wheel turned during a drag give 0.
    float MeasureZoom()
    {
        int touches = Input.touchCount;
        if (touches == 0)
            return Input.GetAxis(Services.ScrollWheel);
        if (touches != 2)
            return 0f;
        TouchPhase p0 = Input.GetTouch(0).phase;
        TouchPhase p1 = Input.GetTouch(1).phase;
        if (p0 == TouchPhase.Began || p1 == TouchPhase.Began)
        {
            PinchStarting = true;
            return 0f;
        }
        if (p0 == TouchPhase.Ended || p1 == TouchPhase.Ended)
        {
            LastPinchDistance = 0f;
            return 0f;
        }
        if (p0 != TouchPhase.Moved && p1 != TouchPhase.Moved)
            return 0f;
        PinchDistance = Vector2.Distance(Input.GetTouch(0).position, Input.GetTouch(1).position);
        float zoom = PinchDistance - LastPinchDistance;
        LastPinchDistance = PinchDistance;
        if (PinchStarting)
        {
            PinchStarting = false;
            return 0f;
        }
        return zoom;
    }
}
