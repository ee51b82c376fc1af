using NivexEngine;

// The screens lay out their controls on a 960 x 640 canvas, stretched onto
// the real screen: at 480 x 320 every canvas unit is half a pixel. A
// control 88 units high is then 44 pixels, a fingertip's size.
public static class Canvas
{
    public const float Width = 960f;
    public const float Height = 640f;
    // The least height of a control a finger taps.
    public const float ControlHeight = 88f;

    // Set as the GUI matrix first thing in OnGUI: rectangles after it are
    // canvas units.
    public static Matrix4x4 Matrix()
    {
        return Matrix4x4.Scale(new Vector3(Screen.width / Width, Screen.height / Height, 1f));
    }
}
