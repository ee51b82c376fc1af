using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A screen-space element drawn by the GUI layer of every camera that
    // sees its layer; placed by its transform in viewport units.
    [StructLayout(LayoutKind.Sequential)]
    public class GUIElement : Behaviour
    {
        public GUIElement() { }

        // Only x and y of the position count; without a camera the screen stands in.
        public bool HitTest(Vector3 screenPosition, Camera camera) { return INTERNAL_CALL_HitTest(this, ref screenPosition, camera); }
        public bool HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, ref screenPosition, null); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_HitTest(GUIElement self, ref Vector3 screenPosition, Camera camera);

        // In pixels.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Rect GetScreenRect(Camera camera);
        public Rect GetScreenRect() { return GetScreenRect(null); }
    }

    // The camera layer that draws the GUI elements and finds the one under a point.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUILayer : Behaviour
    {
        public GUILayer() { }

        // The element with the greatest z under the point, or null (also
        // outside the camera's viewport).
        public GUIElement HitTest(Vector3 screenPosition) { return INTERNAL_CALL_HitTest(this, ref screenPosition); }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern GUIElement INTERNAL_CALL_HitTest(GUILayer self, ref Vector3 screenPosition);
    }
}
