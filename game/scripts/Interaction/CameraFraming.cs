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

    private Camera view;

    void Start()
    {
        // A menu left open in the previous level froze nothing here.
        Frozen = false;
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

    void Update()
    {
        // Inert without its box (logged at start), whoever enables it again.
        if (Bounds == null || view == null)
            return;
        Transform rig = transform;
        bool paused = Time.timeScale == 0f;
        if (TouchInput.IsDragging() && !Frozen && !paused)
            rig.position -= TouchInput.WorldDrag;
        if (!paused)
            rig.Translate(0f, 0f, TouchInput.ZoomDelta * ZoomSpeed);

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
