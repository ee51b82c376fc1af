using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // Counts the presses that reach its object's collider through OnMouseDown.
    public class MouseDownCounter : MonoBehaviour
    {
        public int Downs;

        void OnMouseDown() { ++Downs; }
    }

    // Two buttons drawn by OnGUI, "Press" over empty sky and "Cover" over a
    // box, and a GUI box "Panel" (which takes no press) over another.
    public class TwoButtonsGUI : MonoBehaviour
    {
        public Rect PressRect;
        public Rect CoverRect;
        public Rect PanelRect;
        public int Presses;
        public int Covers;

        void OnGUI()
        {
            if (GUI.Button(PressRect, "Press"))
                ++Presses;
            if (GUI.Button(CoverRect, "Cover"))
                ++Covers;
            GUI.Box(PanelRect, "Panel");
        }
    }

    // A camera above the level's own (it clears the screen, so only its
    // boxes are under the pointer), a box "Open" left of the middle, a box
    // "Hidden" right of it under the button "Cover" and a box "Paneled" below
    // the middle under the GUI box "Panel"; the level's screens
    // are turned off so that only these buttons take touches. Laid out in
    // parts of the screen, so it fits any size.
    public sealed class GUITapScene : System.IDisposable
    {
        readonly List<GameObject> made = new List<GameObject>();
        readonly List<Behaviour> turnedOff = new List<Behaviour>();
        public readonly Camera Camera;
        public readonly MouseDownCounter Open;
        public readonly MouseDownCounter Hidden;
        public readonly MouseDownCounter Paneled;
        public readonly TwoButtonsGUI Buttons;

        public GUITapScene()
        {
            foreach (Object screen in Object.FindObjectsOfType(typeof(ScreenBase)))
            {
                Behaviour behaviour = (Behaviour)screen;
                if (behaviour.enabled)
                {
                    behaviour.enabled = false;
                    turnedOff.Add(behaviour);
                }
            }
            GameObject eye = Made("GUITapCamera");
            eye.transform.position = new Vector3(0f, 0f, -10f);
            Camera = eye.AddComponent<Camera>();
            Camera.depth = 100f;
            Camera.clearFlags = CameraClearFlags.SolidColor;
            Open = Box("Open", -3f, 0f);
            Hidden = Box("Hidden", 3f, 0f);
            Paneled = Box("Paneled", 0f, -3f);
            Buttons = Made("GUITapButtons").AddComponent<TwoButtonsGUI>();
            Layout();
        }

        // The GUI's rectangles for the screen's size now: "Press" at the top
        // middle, "Cover" and "Panel" centred on the boxes they cover.
        public void Layout()
        {
            float w = Screen.width, h = Screen.height;
            Buttons.PressRect = new Rect(w * 0.4f, h * 0.05f, w * 0.2f, h * 0.15f);
            Buttons.CoverRect = Around(Hidden);
            Buttons.PanelRect = Around(Paneled);
        }

        Rect Around(Component on)
        {
            float w = Screen.width, h = Screen.height;
            Vector2 centre = TopLeftPoint(on);
            return new Rect(centre.x - w * 0.08f, centre.y - h * 0.1f, w * 0.16f, h * 0.2f);
        }

        // Where the camera sees the object, origin bottom left (the host's taps).
        public Vector3 ScreenPoint(Component on)
        {
            return Camera.WorldToScreenPoint(on.transform.position);
        }

        // The same point, origin top left (the GUI's rectangles).
        public Vector2 TopLeftPoint(Component on)
        {
            Vector3 point = ScreenPoint(on);
            return new Vector2(point.x, Screen.height - point.y);
        }

        public void Dispose()
        {
            foreach (GameObject gameObject in made)
                Object.DestroyImmediate(gameObject);
            foreach (Behaviour behaviour in turnedOff)
                if (behaviour != null)
                    behaviour.enabled = true;
        }

        MouseDownCounter Box(string name, float x, float y)
        {
            GameObject box = Made(name);
            box.transform.position = new Vector3(x, y, 0f);
            box.AddComponent<BoxCollider>();
            return box.AddComponent<MouseDownCounter>();
        }

        GameObject Made(string name)
        {
            GameObject gameObject = new GameObject(name);
            made.Add(gameObject);
            return gameObject;
        }
    }
}
