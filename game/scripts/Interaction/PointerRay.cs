using NivexEngine;

// Whether the pointer lies over a collider: a ray from the main camera
// through the pointer, against every layer, hits it.
public static class PointerRay
{
    public static bool Hits(Collider own)
    {
        Camera camera = Camera.main;
        if (camera == null || own == null)
            return false;
        foreach (RaycastHit hit in Physics.RaycastAll(camera.ScreenPointToRay(Input.mousePosition)))
        {
            if (hit.collider == own)
                return true;
        }
        return false;
    }
}
