using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // A radial menu made as a menu prefab is: an instance root with the menu
    // on a child, items, alternates, a disabled look and a highlight, seen by
    // a 960 x 640 camera at (0, 0, -10) with a 60 degree field of view. The
    // menu wakes (opens) when Open is called; its events are recorded.
    public sealed class MenuScene : IDisposable
    {
        public const float Width = 960f;
        public const float Height = 640f;

        public readonly Camera Camera;
        public readonly List<int> Closed = new List<int>();
        public readonly List<int> Selections = new List<int>();
        public GameObject Root;
        public RadialMenu Menu;
        readonly GameObject cameraObject;
        readonly GameObject looks;
        readonly RenderTexture target;

        public MenuScene(Vector3 cameraAt)
        {
            cameraObject = new GameObject("MenuCamera");
            cameraObject.transform.position = cameraAt;
            Camera = cameraObject.AddComponent<Camera>();
            Camera.fieldOfView = 60f;
            target = new RenderTexture((int)Width, (int)Height, 16);
            Camera.targetTexture = target;
            Camera.aspect = Width / Height;
            looks = new GameObject("MenuLooks");
            looks.transform.position = new Vector3(0f, 0f, 500f);
        }

        public MenuScene() : this(new Vector3(0f, 0f, -10f))
        {
        }

        public GameObject Look(string name)
        {
            GameObject look = new GameObject(name);
            look.transform.parent = looks.transform;
            return look;
        }

        // A menu of `count` items at `at`, not yet open: the test may set its
        // fields before Open.
        public RadialMenu Make(int count, Vector3 at)
        {
            if (Root != null)
                Object.DestroyImmediate(Root);
            Closed.Clear();
            Selections.Clear();
            Root = new GameObject("Menu(Clone)");
            Root.transform.position = at;
            // An object's own flag: the menu wakes when its object turns active.
            GameObject child = new GameObject("Ring");
            child.active = false;
            child.transform.parent = Root.transform;
            child.transform.localPosition = Vector3.zero;
            Menu = child.AddComponent<RadialMenu>();
            Menu.ViewCamera = Camera;
            Menu.ItemPrefabs = new GameObject[count];
            Menu.AlternateItemPrefabs = new GameObject[count];
            for (int i = 0; i < count; ++i)
            {
                Menu.ItemPrefabs[i] = Look("Item" + i);
                Menu.AlternateItemPrefabs[i] = Look("Alternate" + i);
            }
            Menu.DisabledItemPrefab = Look("Disabled");
            Menu.BackdropPrefab = Look("Backdrop");
            Menu.HighlightPrefab = Look("Highlight");
            Menu.Closed += (sender, args) => Closed.Add(args.Index);
            Menu.SelectionChanged += (sender, args) => Selections.Add(args.Index);
            return Menu;
        }

        // The menu made by Make opens.
        public void Wake()
        {
            Menu.gameObject.active = true;
        }

        // Opens a menu at the origin with every item enabled.
        public RadialMenu Open(int count, bool dragMode)
        {
            Make(count, Vector3.zero);
            Menu.DragMode = dragMode;
            Wake();
            bool[] enabled = new bool[count];
            for (int i = 0; i < count; ++i)
                enabled[i] = true;
            Menu.SetItemsEnabled(enabled);
            return Menu;
        }

        // Where the camera sees a world point, in its pixels.
        public Vector2 ScreenPoint(Vector3 world)
        {
            Vector3 point = Camera.WorldToScreenPoint(world);
            return new Vector2(point.x, point.y);
        }

        public Vector2 ItemPoint(int i)
        {
            return ScreenPoint(Menu.ItemObjects[i].transform.position);
        }

        public static Vector2 Centre
        {
            get { return new Vector2(Width / 2f, Height / 2f); }
        }

        public static string Joined(List<int> values)
        {
            return string.Join(",", values.ConvertAll(i => i.ToString()).ToArray());
        }

        // A finger that goes down and lifts at one point, down for a frame (or
        // as many as held) and up for one: the tap that opens a menu leaves
        // the pointer there.
        public static void Tap(int finger, Vector2 at, int heldFrames = 1)
        {
            Host.TouchDown(finger, at.x, at.y);
            Host.Frames(heldFrames);
            Host.TouchUp(finger, at.x, at.y);
            Host.Frames(1);
        }

        public void Dispose()
        {
            // A level load may have taken them already.
            foreach (Object made in new Object[] {Root, looks, cameraObject, target})
            {
                if (made != null)
                    Object.DestroyImmediate(made);
            }
            RadialMenu.IsOpen = false;
            RadialMenu.Current = null;
        }
    }
}
