using System.Collections.Generic;
using NivexEngine;

// On the perspective level camera: pans with a one-finger drag, zooms with
// a pinch or the wheel (neither while the game is paused: a drag or pinch
// on the pause menu must not move the level behind it), and keeps the view inside the playing field's box
// (Bounds' world bounds), between MinDistance in front of its near face and
// the farthest distance at which the view still fits inside it. Child
// cameras in orthographic mode follow by their size.
public class CameraFraming : MonoBehaviour
{
    const float DegreesToRadians = 0.0174533f;
    const float RadiansToDegrees = 57.2958f;

    public Camera[] OrthoCameras = new Camera[0];
    public Collider Bounds;
    public float ZoomSpeed = 10f;
    public float MinDistance = 10f;
    public float DragSmoothing = 0.8f;
    public float MaxDistance;

    // Set by a build spot while its menu is open: dragging does not pan.
    public static bool Frozen;

    // The ring framed for an open menu: the camera stands at the level's
    // own distance, moved as little as needed for the whole ring to lie on
    // the screen clear of the HUD's buttons and the tutorial's box, if need
    // be beyond the field's box; it keeps there, unzoomed, until the menu
    // closes, and then goes back to where the player had it.
    private static CameraFraming current;
    private bool framing;
    private Vector3 beforeFraming;
    private float levelZ;
    // How far in from the screen's edges the ring keeps, in pixels of the
    // 960 x 640 canvas.
    const float RingMargin = 4f;

    private Camera view;

    void Start()
    {
        // A menu left open in the previous level froze nothing here.
        Frozen = false;
        current = this;
        levelZ = transform.position.z;
        view = GetComponent<Camera>();
        if (Bounds == null || view == null)
        {
            Debug.LogError(string.Format(LogLines.FramingWithoutBounds, name));
            return;
        }
        Vector3 extents = Bounds.bounds.extents;
        float vertical = view.fieldOfView * DegreesToRadians;
        float horizontal = 2f * Mathf.Atan(Mathf.Tan(vertical / 2f) * view.aspect) * RadiansToDegrees;
        float dx = Mathf.Abs(extents.x / Mathf.Tan(horizontal / 2f * DegreesToRadians));
        float dy = Mathf.Abs(extents.y / Mathf.Tan(vertical / 2f));
        MaxDistance = Mathf.Min(dx, dy);

        List<Camera> ortho = new List<Camera>();
        foreach (Camera camera in GetComponentsInHierarchy<Camera>())
        {
            if (camera.orthographic)
                ortho.Add(camera);
        }
        OrthoCameras = ortho.ToArray();
        TouchInput.DragSmoothing = Mathf.Clamp(DragSmoothing, 0f, 1f);
    }

    void OnDestroy()
    {
        if (current == this)
            current = null;
    }

    // The open menu's ring round centre, radius in world units: framed
    // until EndRing.
    public static void FrameRing(Vector3 centre, float radius)
    {
        if (current != null)
            current.Frame(centre, radius);
    }

    public static void EndRing()
    {
        if (current != null && current.framing)
        {
            current.framing = false;
            current.transform.position = current.beforeFraming;
        }
    }

    void Frame(Vector3 centre, float radius)
    {
        if (view == null)
            return;
        if (!framing)
            beforeFraming = transform.position;
        framing = true;
        Vector3 p = transform.position;
        p.z = levelZ;
        transform.position = p;
        Vector3 middle = view.WorldToScreenPoint(centre);
        float d = middle.z;
        float pixelsPerUnit = Screen.height / (2f * d * Mathf.Tan(view.fieldOfView * DegreesToRadians / 2f));
        float r = radius * pixelsPerUnit;
        float margin = RingMargin * Screen.width / 960f;
        float left = margin, right = Screen.width - margin, bottom = margin, top = Screen.height - margin;
        Rect box = TutorialBox();
        if (box.height > 0f)
            bottom = Mathf.Max(bottom, box.yMax + margin);
        // The HUD's buttons stand in the top right corner: a ring reaching
        // under their band keeps below it.
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null)
        {
            foreach (GUIElement button in new[] { hud.pauseButton, hud.normalSpeedButton, hud.fastForwardButton })
            {
                if (button == null)
                    continue;
                Rect b = button.GetScreenRect(null);
                if (middle.x + r > b.xMin - margin && middle.x - r < b.xMax + margin)
                    top = Mathf.Min(top, b.yMin - margin);
            }
        }
        float dx = 0f, dy = 0f;
        if (middle.x - r < left)
            dx = left - (middle.x - r);
        else if (middle.x + r > right)
            dx = right - (middle.x + r);
        if (middle.y - r < bottom)
            dy = bottom - (middle.y - r);
        else if (middle.y + r > top)
            dy = top - (middle.y + r);
        // The ring moves on the screen by (dx, dy): the camera the other way.
        transform.position -= new Vector3(dx, dy, 0f) / pixelsPerUnit;
    }

    static Rect TutorialBox()
    {
        Tutorial tutorial = (Tutorial)FindFirstObjectOfType(typeof(Tutorial));
        if (tutorial == null || !tutorial.enabled || !tutorial.gameObject.active)
            return new Rect(0f, 0f, 0f, 0f);
        return tutorial.ScreenBoxRect();
    }

    void Update()
    {
        // Inert without its box (logged at start), whoever enables it again.
        if (Bounds == null || view == null)
            return;
        // The framed ring stays where it was framed.
        if (framing)
            return;
        Transform rig = transform;
        bool paused = Time.timeScale == 0f;
        if (TouchInput.IsDragging() && !Frozen && !paused)
            rig.position -= TouchInput.WorldDrag;
        if (!paused)
            rig.Translate(0f, 0f, TouchInput.ZoomDelta * ZoomSpeed);
        KeepInField();
    }

    // The level camera held in the field at once, where the camera's parent
    // was just moved (the tutorial's glide): the frame drawn next shows the
    // view where it comes to rest, not a step outside the field first.
    public static void HoldInField()
    {
        if (current != null && current.Bounds != null && current.view != null && !current.framing)
            current.KeepInField();
    }

    void KeepInField()
    {
        Transform rig = transform;
        Bounds box = Bounds.bounds;
        Vector3 p = rig.position;
        float nearFace = box.min.z;
        float depth = Mathf.Abs(p.z - nearFace);
        if (p.z < nearFace - MaxDistance)
        {
            p.z = nearFace - MaxDistance;
            depth = MaxDistance;
        }
        if (depth < MinDistance || p.z > nearFace)
        {
            p.z = nearFace - MinDistance;
            depth = MinDistance;
        }
        rig.position = p;

        Vector3 lo = view.ViewportToWorldPoint(new Vector3(0f, 0f, depth));
        Vector3 hi = view.ViewportToWorldPoint(new Vector3(1f, 1f, depth));
        if (lo.y < box.min.y)
            rig.Translate(0f, box.min.y - lo.y, 0f);
        if (hi.y > box.max.y)
            rig.Translate(0f, box.max.y - hi.y, 0f);
        if (lo.x < box.min.x)
            rig.Translate(box.min.x - lo.x, 0f, 0f);
        if (hi.x > box.max.x)
            rig.Translate(box.max.x - hi.x, 0f, 0f);

        float size = (hi.y - lo.y) / 2f;
        foreach (Camera camera in OrthoCameras)
        {
            if (camera != null)
                camera.orthographicSize = size;
        }
    }
}
