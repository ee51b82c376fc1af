using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    public static class RadialMenuTests
    {
        static bool Near(Vector3 expected, Vector3 actual, float tolerance)
        {
            return (expected - actual).magnitude <= tolerance;
        }

        // The direction clockwise from up by `degrees`.
        static Vector3 Clockwise(float degrees)
        {
            float radians = degrees * (float)System.Math.PI / 180f;
            return new Vector3(Mathf.Sin(radians), Mathf.Cos(radians), 0f);
        }

        [Test]
        public static void SectorsCountClockwiseFromUpAndItemsSitInTheirMiddles()
        {
            object[][] sectors =
            {
                new object[] {4, new Vector3(0f, 1f, 0f), 0},
                new object[] {4, new Vector3(1f, 0f, 0f), 1},
                new object[] {4, new Vector3(0f, -1f, 0f), 2},
                new object[] {4, new Vector3(-1f, 0f, 0f), 3},
                // Just left of up the angle rounds to 360.
                new object[] {4, new Vector3(-1e-7f, 1f, 0f), 3},
                new object[] {6, new Vector3(1f, 0f, 0f), 1},
                new object[] {6, new Vector3(0f, -1f, 0f), 3},
                new object[] {6, new Vector3(-1f, 0f, 0f), 4},
                new object[] {6, Clockwise(310f), 5},
                new object[] {6, Clockwise(200f), 3},
            };
            foreach (object[] row in sectors)
            {
                int n = (int)row[0];
                Vector3 v = (Vector3)row[1];
                Check.Equal((int)row[2], RadialMenu.SectorOf(v, 360f / n, n), n + " items, " + v);
            }

            const float s = 0.7071068f;
            const float h = 0.8660254f;
            Vector3[][] items =
            {
                new[] {new Vector3(s, s, 0f), new Vector3(s, -s, 0f), new Vector3(-s, -s, 0f), new Vector3(-s, s, 0f)},
                new[] {new Vector3(0.5f, h, 0f), new Vector3(1f, 0f, 0f), new Vector3(0.5f, -h, 0f),
                       new Vector3(-0.5f, -h, 0f), new Vector3(-1f, 0f, 0f), new Vector3(-0.5f, h, 0f)},
            };
            foreach (Vector3[] expected in items)
            {
                using (MenuScene scene = new MenuScene())
                {
                    RadialMenu menu = scene.Make(expected.Length, new Vector3(3f, -2f, 0f));
                    menu.ItemRadius = 2f;
                    scene.Wake();
                    Check.Equal(360f / expected.Length, menu.SectorAngle, "sector angle");
                    for (int i = 0; i < expected.Length; ++i)
                    {
                        Vector3 at = menu.ItemObjects[i].transform.position;
                        Check.True(Near(new Vector3(3f, -2f, 0f) + expected[i] * 2f, at, 1e-4f),
                                   expected.Length + " items: item " + i + " at " + at);
                        Check.True(menu.ItemObjects[i].transform.parent == menu.transform, "parented to the menu");
                    }
                }
            }
        }

        [Test]
        public static void EachItemsScreenPointSelectsItAndTheDeadZoneUsesWorldUnits()
        {
            using (MenuScene scene = new MenuScene())
            {
                RadialMenu menu = scene.Open(6, true);
                menu.RequireMove = false;
                for (int i = 0; i < 6; ++i)
                {
                    Vector2 point = scene.ItemPoint(i);
                    Host.TouchDown(1, point.x, point.y);
                    Host.Frames(1);
                    Check.Equal(i, menu.GetPointedItem(), "item " + i + "'s own point " + point);
                    // Set afresh each frame, never turned further.
                    Vector3 direction = RadialMenu.ItemDirection(i, 60f);
                    Check.True(Near(direction * menu.HighlightRadius, menu.Highlight.transform.position, 1e-3f),
                               "highlight on item " + i + ": " + menu.Highlight.transform.position);
                    Check.True(Near(direction, menu.Highlight.transform.rotation * Vector3.up, 1e-4f),
                               "highlight turned to item " + i);
                    Host.TouchUp(1, point.x, point.y);
                    Host.Frames(1);
                    Check.Equal(i.ToString(), MenuScene.Joined(scene.Closed), "released on item " + i);
                    menu = scene.Open(6, true);
                    menu.RequireMove = false;
                }

                menu = scene.Open(4, true);
                menu.RequireMove = false;
                // 11.547 world units span the 640 pixels at 10 units.
                Vector2 centre = MenuScene.Centre;
                Vector2 toward135 = new Vector2(Clockwise(135f).x, Clockwise(135f).y);
                object[][] offsets =
                {
                    new object[] {new Vector2(0f, 27f), -1},
                    new object[] {toward135 * 27f, -1},
                    new object[] {toward135 * 28f, 1},
                };
                Host.TouchDown(1, centre.x, centre.y);
                foreach (object[] row in offsets)
                {
                    Vector2 point = centre + (Vector2)row[0];
                    Host.TouchMove(1, point.x, point.y);
                    Host.Frames(1);
                    Check.Equal((int)row[1], menu.GetPointedItem(), "pointer at " + (Vector2)row[0] + " from the centre");
                }
            }
        }

        [Test]
        public static void ADragChoosesOnlyAfterMovingMoreThanTenPixels()
        {
            using (MenuScene scene = new MenuScene())
            {
                Vector2 centre = MenuScene.Centre;
                MenuScene.Tap(1, centre);
                RadialMenu menu = scene.Open(4, true);
                Host.TouchDown(1, centre.x, centre.y);
                Host.Frames(1);
                Host.TouchMove(1, centre.x + 10f, centre.y);
                Host.Frames(1);
                Host.TouchUp(1, centre.x + 10f, centre.y);
                Host.Frames(1);
                Check.Equal("-1", MenuScene.Joined(scene.Closed), "10 pixels are not a drag");
                Check.True(!RadialMenu.IsOpen && RadialMenu.Current == null, "closed");
                Host.Frames(1);
                Check.True(scene.Root == null, "the whole instance went");

                MenuScene.Tap(1, centre);
                menu = scene.Open(4, true);
                menu.DeadZone = 0.1f;
                Host.TouchDown(1, centre.x, centre.y);
                Host.TouchMove(1, centre.x + 11f, centre.y);
                Host.Frames(1);
                Check.True(menu.Moved, "11 pixels are");
                Check.Equal(-1, menu.Selected, "nothing in the frame the drag starts");
                Check.True(menu.Highlight == null || !menu.Highlight.active, "no highlight yet");
                Host.Frames(1);
                Check.Equal(1, menu.Selected, "the item right of the centre the frame after");
                Check.Equal("1", MenuScene.Joined(scene.Selections), "reported");
                Host.TouchUp(1, centre.x + 11f, centre.y);
                Host.Frames(1);
                Check.Equal(1, scene.Closed[0], "chosen");
            }
        }

        [Test]
        public static void ReleasingOnAnItemThatCannotBeChosenKeepsTheMenuAndTheDeadZoneCloses()
        {
            using (MenuScene scene = new MenuScene())
            {
                MenuScene.Tap(1, MenuScene.Centre);
                RadialMenu menu = scene.Open(4, true);
                menu.SetItemEnabled(1, false);
                menu.SetItemsAlternate(new[] {false, false, true, false});
                Check.Equal("Disabled(Clone)", menu.ItemObjects[1].name, "a disabled item's look");
                Check.Equal("Alternate2(Clone)", menu.ItemObjects[2].name, "an alternate item's look");
                Check.Equal("False,False,True,False",
                            string.Join(",", System.Array.ConvertAll(menu.GetItemsAlternate(), b => b.ToString())),
                            "alternates");
                Host.TouchDown(1, MenuScene.Centre.x, MenuScene.Centre.y);
                Host.Frames(1);
                Vector2[] stops = {scene.ItemPoint(1), scene.ItemPoint(2), MenuScene.Centre};
                foreach (Vector2 point in stops)
                {
                    Host.TouchMove(1, point.x, point.y);
                    Host.Frames(2);
                    Host.TouchUp(1, point.x, point.y);
                    Host.Frames(1);
                    if (point != MenuScene.Centre)
                    {
                        Check.True(RadialMenu.IsOpen && scene.Closed.Count == 0, "still open after a release at " + point);
                        Host.TouchDown(1, point.x, point.y);
                        Host.Frames(1);
                    }
                }
                Check.Equal("-1", MenuScene.Joined(scene.Closed), "the dead zone closes with none");
                Check.True(!RadialMenu.IsOpen, "closed");
                Check.Equal("-1,2,-1", MenuScene.Joined(scene.Selections),
                            "a disabled item is reported as none, a not affordable one as itself");
            }
        }

        // The confirm item asks twice, by tap: its first choice arms it (its
        // armed look, one ItemArmed, the menu open), a second closes with it;
        // another item chosen once it is armed closes with that one; a
        // disabled confirm item is no choice and arms nothing.
        [Test]
        public static void TheConfirmItemArmsOnItsFirstChoiceAndClosesOnItsSecond()
        {
            string[] rows = {"twice", "then the other", "disabled"};
            foreach (string row in rows)
            {
                using (MenuScene scene = new MenuScene())
                {
                    MenuScene.Tap(1, MenuScene.Centre);
                    RadialMenu menu = scene.Make(2, Vector3.zero);
                    menu.DragMode = false;
                    menu.ConfirmItem = 0;
                    menu.ArmedItemPrefab = scene.Look("Armed");
                    List<int> armed = new List<int>();
                    menu.ItemArmed += (sender, args) => armed.Add(args.Index);
                    scene.Wake();
                    menu.SetItemsEnabled(new[] {row != "disabled", true});
                    MenuScene.Tap(1, scene.ItemPoint(0));
                    if (row == "disabled")
                    {
                        Check.True(RadialMenu.IsOpen && !menu.Armed && armed.Count == 0 && scene.Closed.Count == 0,
                                   row + ": nothing chosen, nothing armed");
                        continue;
                    }
                    Check.True(RadialMenu.IsOpen && menu.Armed && scene.Closed.Count == 0, row + ": armed, still open");
                    Check.Equal("0", MenuScene.Joined(armed), row + ": armed once");
                    Check.Equal("Armed(Clone)", menu.ItemObjects[0].name, row + ": the armed look");
                    MenuScene.Tap(1, scene.ItemPoint(row == "twice" ? 0 : 1));
                    Check.Equal(row == "twice" ? "0" : "1", MenuScene.Joined(scene.Closed), row + ": closed with it");
                    Check.True(!RadialMenu.IsOpen && armed.Count == 1, row + ": closed, armed once");
                }
            }
        }

        [Test]
        public static void ASecondFingerClosesOnceAndAClosedMenuDoesNothingMore()
        {
            using (MenuScene scene = new MenuScene())
            {
                MenuScene.Tap(1, MenuScene.Centre);
                RadialMenu menu = scene.Open(4, true);
                Vector2 item = scene.ItemPoint(1);
                Host.TouchDown(1, MenuScene.Centre.x, MenuScene.Centre.y);
                Host.Frames(1);
                Host.TouchMove(1, item.x, item.y);
                Host.Frames(2);
                Check.True(menu.Highlight.active, "item 1 highlighted");
                Host.TouchDown(2, 100f, 100f);
                Host.Frames(1);
                // A handler or a later script of the same frame closing again.
                menu.Close(1);
                Host.TouchUp(1, item.x, item.y);
                Host.TouchUp(2, 100f, 100f);
                Host.Frames(2);
                Check.Equal("-1", MenuScene.Joined(scene.Closed), "one close, with none");
                Check.True(!RadialMenu.IsOpen, "closed");
            }
        }

        // A press that begins on a registered rectangle (the tutorial's text
        // box, a HUD button) is not the menu's until the button is up,
        // wherever it goes; one that begins elsewhere, or after its owner
        // cleared it, chooses by its angle, and another owner's entry stays.
        // A rectangle cleared in the frame the press begins still holds it:
        // the button the press hides. Two items: the left half is item 1.
        [Test]
        public static void APressBegunOnThePassiveRectangleNeitherHighlightsNorCloses()
        {
            Vector2 inside = new Vector2(400f, 50f);
            Vector2 left = new Vector2(100f, 330f);
            Vector2 corner = new Vector2(20f, 620f);
            object box = new object();
            object button = new object();
            Rect buttonArea = new Rect(0f, 600f, 40f, 40f);
            RadialMenu.SetPassiveRect(box, new Rect(0f, 0f, MenuScene.Width, 100f));
            RadialMenu.SetPassiveRect(button, buttonArea);
            try
            {
                using (MenuScene scene = new MenuScene())
                {
                    string[] ways = {"released left", "dragged out and released left"};
                    foreach (string way in ways)
                    {
                        MenuScene.Tap(1, MenuScene.Centre);
                        RadialMenu menu = scene.Open(2, true);
                        Host.TouchDown(1, inside.x, inside.y);
                        Host.Frames(2);
                        if (way != ways[0])
                        {
                            Host.TouchMove(1, MenuScene.Centre.x, MenuScene.Centre.y);
                            Host.Frames(2);
                            Host.TouchMove(1, left.x, left.y);
                            Host.Frames(2);
                        }
                        Host.TouchUp(1, left.x, left.y);
                        Host.Frames(2);
                        Check.True(RadialMenu.IsOpen && RadialMenu.Current == menu, way + ": still open");
                        Check.Equal("", MenuScene.Joined(scene.Closed), way + ": no close");
                        Check.Equal("", MenuScene.Joined(scene.Selections), way + ": no selection change");
                        Check.True(menu.Highlight == null || !menu.Highlight.active, way + ": no highlight");
                    }

                    MenuScene.Tap(1, MenuScene.Centre);
                    scene.Open(2, true);
                    Host.TouchDown(1, left.x, left.y);
                    Host.Frames(2);
                    Host.TouchUp(1, left.x, left.y);
                    Host.Frames(1);
                    Check.Equal("1", MenuScene.Joined(scene.Closed), "begun outside on the left: item 1");

                    // Cleared as the press begins, by a script that sees it
                    // first: still held.
                    GameObject hider = new GameObject("Hider");
                    PassiveRectHider hides = hider.AddComponent<PassiveRectHider>();
                    hides.Owner = button;
                    hides.Area = buttonArea;
                    MenuScene.Tap(1, MenuScene.Centre);
                    RadialMenu held = scene.Open(2, true);
                    Host.TouchDown(1, corner.x, corner.y);
                    Host.Frames(2);
                    Object.DestroyImmediate(hider);
                    Host.TouchUp(1, left.x, left.y);
                    Host.Frames(1);
                    Check.True(RadialMenu.Current == held && scene.Closed.Count == 0,
                               "a press on a button hidden in its first frame is the button's");
                    held.Close(-1);
                    Host.Frames(1);

                    RadialMenu.ClearPassiveRect(box);
                    MenuScene.Tap(1, MenuScene.Centre);
                    scene.Open(2, true);
                    Host.TouchDown(1, inside.x, inside.y);
                    Host.Frames(2);
                    Host.TouchUp(1, inside.x, inside.y);
                    Host.Frames(1);
                    Check.Equal("1", MenuScene.Joined(scene.Closed), "cleared: the press closes by its angle");
                }
            }
            finally
            {
                RadialMenu.ClearPassiveRect(box);
                RadialMenu.ClearPassiveRect(button);
            }
        }

        [Test]
        public static void ATapMenuIgnoresTheReleaseThatOpenedIt()
        {
            using (MenuScene scene = new MenuScene())
            {
                RadialMenu menu = scene.Make(4, Vector3.zero);
                menu.DragMode = false;
                menu.ItemEnabled = new[] {true, true, true, true};
                GameObject opener = new GameObject("Opener");
                try
                {
                    opener.AddComponent<MenuOpenerProbe>().Menu = menu.gameObject;
                    // The opening tap lands where item 0 will be.
                    Vector2 onItem0 = scene.ScreenPoint(RadialMenu.ItemDirection(0, 90f));
                    MenuScene.Tap(1, onItem0);
                    Host.Frames(2);
                    Check.True(RadialMenu.IsOpen && scene.Closed.Count == 0, "open after the opening release");
                    MenuScene.Tap(1, scene.ItemPoint(3));
                    Check.Equal("3", MenuScene.Joined(scene.Closed), "a tap on item 3 chooses it");
                }
                finally
                {
                    Object.DestroyImmediate(opener);
                }
            }
        }

        [Test]
        public static void LeavingTheLevelOrClosingARootMenuLeavesNoMenuOpen()
        {
            using (MenuScene scene = new MenuScene())
            {
                scene.Open(4, true);
                Host.LoadLevel("Intro");
                Check.True(!RadialMenu.IsOpen && RadialMenu.Current == null, "the level's menu went with it");
            }
            using (MenuScene scene = new MenuScene())
            {
                scene.Open(4, true);
                GameObject ring = scene.Menu.gameObject;
                ring.transform.parent = null;
                scene.Menu.Close(-1);
                Host.Frames(1);
                Check.True(ring == null, "a parentless menu removes itself");
            }
        }

        [Test]
        public static void EverySpotsMenusOpenAtTheSpotAndTheirItemsAreWhereTheFingerFindsThem()
        {
            foreach (string chapter in new[] {"00", "01", "02"})
            {
                Host.LoadLevel(Scenes.ChapterPrefix + chapter);
                Host.Frames(1);
                // The first chapter's tutorial would take the fingers below
                // for its taps and glide the camera away from under them.
                foreach (Object found in Object.FindObjectsOfType(typeof(Tutorial)))
                    ((Tutorial)found).enabled = false;
                foreach (BuildSpot spot in Object.FindObjectsOfType(typeof(BuildSpot)))
                {
                    GameObject[] prefabs = {spot.BuildMenuPrefab, spot.UpgradeMenuPrefab, spot.SpecialMenuPrefab};
                    int[] counts = {6, 2, 2};
                    for (int k = 0; k < prefabs.Length; ++k)
                    {
                        string what = chapter + " " + spot.name + " menu " + k;
                        GameObject root = (GameObject)Object.Instantiate(prefabs[k]);
                        RadialMenu menu = root.GetComponentInHierarchy<RadialMenu>();
                        // Round the spot, in front of the path: at it, or below
                        // it where the HUD's buttons would cover the ring's top,
                        // the spot still inside the ring of items.
                        Vector3 at = root.transform.position;
                        Vector3 off = at - spot.transform.position;
                        Check.True(Mathf.Abs(off.z + 2f) < 1e-4f && new Vector2(off.x, off.y).magnitude < menu.ItemRadius,
                                   what + ": at " + at);
                        Check.True(menu.transform.parent == root.transform, what + ": on the root's child");
                        Check.True(menu.ViewCamera == Camera.main, what + ": seen by the main camera");
                        Check.Equal(counts[k], menu.ItemObjects.Length, what + ": items");
                        menu.RequireMove = false;
                        menu.SetItemsEnabled(new bool[counts[k]]);
                        for (int i = 0; i < counts[k]; ++i)
                        {
                            Vector3 item = menu.ItemObjects[i].transform.position;
                            Check.True(Mathf.Abs((item - at).magnitude - menu.ItemRadius) < 1e-3f,
                                       what + ": item " + i + " at the item radius");
                        }
                        // Held still, as a spot holds it while its menu is open.
                        CameraFraming.Frozen = true;
                        for (int i = 0; i < counts[k]; ++i)
                        {
                            Vector3 screen = Camera.main.WorldToScreenPoint(menu.ItemObjects[i].transform.position);
                            Host.TouchDown(1, screen.x, screen.y);
                            Host.Frames(1);
                            Check.Equal(i, menu.GetPointedItem(), what + ": a finger on item " + i);
                            Host.TouchUp(1, screen.x, screen.y);
                            Host.Frames(1);
                        }
                        if (root != null)
                            Object.DestroyImmediate(root);
                        RadialMenu.IsOpen = false;
                        RadialMenu.Current = null;
                    }
                }
            }
        }


        // The look an item, the highlight or the backdrop draws: the quad
        // part on its child.
        static XManPart LookOf(GameObject piece)
        {
            return piece.GetComponentInHierarchy<XManPart>();
        }

        // How much of the screen's height a look covers, seen by the main
        // camera.
        static float ScreenShare(XManPart look)
        {
            Transform t = look.transform;
            Vector3 half = new Vector3(t.lossyScale.x / 2f, 0f, 0f);
            Vector3 a = Camera.main.WorldToScreenPoint(t.position - half);
            Vector3 b = Camera.main.WorldToScreenPoint(t.position + half);
            return Mathf.Abs(b.x - a.x) / Screen.height;
        }

        // A chapter's build menu as the player sees it: every item's disc in
        // a batch the batcher draws and large enough to aim at, the
        // highlight made on the item the finger is on, in a batch too, and
        // gone with its look once the finger is on an item it cannot choose.
        [Test]
        public static void AChaptersMenuDrawsItsItemsAndTheHighlightOnTheItemPointedAt()
        {
            // Not the first chapter: its tutorial answers the finger.
            Host.LoadLevel(Scenes.ChapterPrefix + "01");
            Host.Frames(1);
            BuildSpot spot = GameObject.Find("Spot1").GetComponent<BuildSpot>();
            GameObject root = (GameObject)Object.Instantiate(spot.BuildMenuPrefab);
            try
            {
                RadialMenu menu = root.GetComponentInHierarchy<RadialMenu>();
                menu.RequireMove = false;
                menu.SetItemsEnabled(new[] {true, true, false, true, true, true});
                Host.Frames(1);
                for (int i = 0; i < menu.ItemObjects.Length; ++i)
                {
                    XManPart look = LookOf(menu.ItemObjects[i]);
                    Check.True(look != null && look.Builder != null, "item " + i + " is in a drawn batch");
                    Check.True(ScreenShare(look) > 0.04f, "item " + i + " covers " + ScreenShare(look) + " of the height");
                }
                CameraFraming.Frozen = true;
                Vector3 item = menu.ItemObjects[1].transform.position;
                Vector3 screen = Camera.main.WorldToScreenPoint(item);
                Host.TouchDown(1, screen.x, screen.y);
                Host.Frames(1);
                Check.True(menu.Highlight != null && menu.Highlight.active, "the finger on item 1 highlights it");
                XManPart mark = LookOf(menu.Highlight);
                Check.True(mark.Builder != null, "the highlight is in a drawn batch");
                Vector3 offset = mark.transform.position - item;
                Check.True(new Vector2(offset.x, offset.y).magnitude < 1e-3f && offset.z > 0f,
                           "behind item 1: " + offset);
                // Off the view's centre a menu's dead zone lies beyond the
                // pointer's reach (the pointer maps at the menu's distance,
                // not its depth): an item that cannot be chosen hides it.
                Vector3 off = Camera.main.WorldToScreenPoint(menu.ItemObjects[2].transform.position);
                Host.TouchMove(1, off.x, off.y);
                Host.Frames(1);
                Check.True(menu.Selected == 2 && !menu.Highlight.active && mark.Builder == null,
                           "on the disabled item 2: no highlight drawn (" + menu.Selected + ")");
                Host.TouchUp(1, off.x, off.y);
                Host.Frames(1);
            }
            finally
            {
                if (root != null)
                    Object.DestroyImmediate(root);
                RadialMenu.IsOpen = false;
                RadialMenu.Current = null;
                CameraFraming.Frozen = false;
            }
        }

        // Where a world point falls on the screen (pixels, y up).
        static Vector2 OnScreen(Vector3 world)
        {
            Vector3 point = Camera.main.WorldToScreenPoint(world);
            return new Vector2(point.x, point.y);
        }

        // The screen square a flat look covers, seen by the main camera.
        static Rect ScreenSquare(XManPart look)
        {
            Transform t = look.transform;
            Vector2 a = OnScreen(t.position - t.lossyScale / 2f);
            Vector2 b = OnScreen(t.position + t.lossyScale / 2f);
            return Rect.MinMaxRect(Mathf.Min(a.x, b.x), Mathf.Min(a.y, b.y), Mathf.Max(a.x, b.x), Mathf.Max(a.y, b.y));
        }

        static Vector2 Middle(Rect r)
        {
            return new Vector2(r.x + r.width / 2f, r.y + r.height / 2f);
        }

        // No point of the disc lies inside the rectangle.
        static bool DiscClear(Vector2 centre, float radius, Rect r)
        {
            float x = Mathf.Clamp(centre.x, r.xMin, r.xMax);
            float y = Mathf.Clamp(centre.y, r.yMin, r.yMax);
            return new Vector2(x - centre.x, y - centre.y).magnitude >= radius;
        }

        static bool Overlap(Rect a, Rect b)
        {
            return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
        }

        static GUIElement[] HudButtons()
        {
            HudDisplay hud = HudDisplay.Instance;
            return new[] {hud.pauseButton, hud.normalSpeedButton, hud.fastForwardButton};
        }

        // A chapter's menu opened at its spot, its ring framed by the
        // level's camera as the spot frames it.
        static RadialMenu OpenAt(BuildSpot spot, GameObject prefab)
        {
            GameObject root = (GameObject)Object.Instantiate(prefab);
            RadialMenu menu = root.GetComponentInHierarchy<RadialMenu>();
            CameraFraming.FrameRing(menu.transform.position, menu.RingRadius);
            Host.Frames(1);
            return menu;
        }

        static void Dismiss(RadialMenu menu)
        {
            if (menu != null)
                Object.DestroyImmediate(menu.transform.parent.gameObject);
            CameraFraming.EndRing();
            RadialMenu.IsOpen = false;
            RadialMenu.Current = null;
        }

        // The menus as the phone's 480 x 320 screen shows them at each
        // chapter's starting camera: Chapter00's Spot1 menus have slots a
        // fingertip wide with prices of a readable size, every spot's menus
        // keep their ring (the backdrop) clear of the HUD's buttons, and at
        // the tutorial's third stop the build menu's lower slots stand clear
        // of the tutorial's box.
        [Test]
        public static void TheMenusAreFingerSizedAndClearOfTheHudAndTheTutorialBox()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                Host.SetScreenSize(480, 320);
                foreach (string chapter in new[] {"00", "01", "02"})
                {
                    Host.LoadLevel(Scenes.ChapterPrefix + chapter);
                    Host.Frames(1);
                    foreach (BuildSpot spot in Object.FindObjectsOfType(typeof(BuildSpot)))
                    {
                        GameObject[] prefabs = {spot.BuildMenuPrefab, spot.UpgradeMenuPrefab, spot.SpecialMenuPrefab};
                        foreach (GameObject prefab in prefabs)
                        {
                            string what = chapter + " " + prefab.name;
                            RadialMenu menu = OpenAt(spot, prefab);
                            try
                            {
                                // The backdrop's disc fills 31 of its 32 half-texels.
                                Rect ring = ScreenSquare(LookOf(menu.transform.Find("Menu-Backdrop(Clone)").gameObject));
                                float radius = ring.width / 2f * 31f / 32f;
                                Vector2 middle = Middle(ring);
                                foreach (GUIElement button in HudButtons())
                                    Check.True(DiscClear(middle, radius, button.GetScreenRect(null)),
                                               what + ": the ring " + middle + " r " + radius + " clear of " +
                                                   button.name + " " + button.GetScreenRect(null));
                                if (chapter != "00" || spot.name != "Spot1" || prefab == spot.SpecialMenuPrefab)
                                    continue;
                                // The guards' own looks.
                                if (prefab == spot.BuildMenuPrefab)
                                    menu.SetItemsEnabled(new[] {true, true, true, true, true, true});
                                foreach (GameObject item in menu.ItemObjects)
                                {
                                    Rect slot = ScreenSquare(LookOf(item));
                                    Check.True(slot.width >= 44f && slot.height >= 44f, what + ": slot " + slot);
                                }
                            }
                            finally
                            {
                                Dismiss(menu);
                            }
                        }
                    }
                }

                // The tutorial's step 3, its box shown, held at the stop.
                state.progress.tutorialPending = true;
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(1);
                Tutorial tutorial = (Tutorial)Object.FindFirstObjectOfType(typeof(Tutorial));
                tutorial.enabled = false;
                BuildSpot spot1 = GameObject.Find("Spot1").GetComponent<BuildSpot>();
                Camera.main.transform.parent.position = tutorial.CameraStops[2];
                Host.Frames(1);
                RadialMenu build = OpenAt(spot1, spot1.BuildMenuPrefab);
                try
                {
                    Rect box = tutorial.ScreenBoxRect();
                    foreach (int lower in new[] {2, 3})
                    {
                        Rect slot = ScreenSquare(LookOf(build.ItemObjects[lower]));
                        Check.True(!Overlap(slot, box), "step 3: slot " + lower + " " + slot + " clear of the box " + box);
                    }
                }
                finally
                {
                    Dismiss(build);
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
            }
        }

        // A press held four frames at a place, as a finger rests there.
        static void Press(Vector2 at)
        {
            MenuScene.Tap(0, at, 4);
            Host.Frames(1);
        }

        // Selling asks twice, on the first chapter's Spot1 as the player
        // taps it: the spot, then the slot where the archer was bought. The
        // upgrade menu's sell slot stands there, so the buying gesture once
        // more only arms it (its look and the refund change, nothing is
        // sold); a second choice in the same menu sells, and a menu closed
        // in between forgets the first.
        [Test]
        public static void SellingTakesTwoChoicesOfTheSlotInOneMenu()
        {
            PhoneLevel.WithTutorialDone(() =>
            {
                string[] rows = {"the buying gesture again", "sell twice in one menu",
                                 "sell once, close, open again, sell once"};
                foreach (string row in rows)
                {
                    Host.LoadLevel(Scenes.ChapterPrefix + "00");
                    Host.Frames(1);
                    HudDisplay hud = HudDisplay.Instance;
                    BuildSpot spot1 = GameObject.Find("Spot1").GetComponent<BuildSpot>();
                    Vector2 spot = OnScreen(spot1.transform.position);
                    MenuScene.Tap(0, spot);
                    Vector2 archer = OnScreen(spot1.Menu.ItemObjects[1].transform.position);
                    Press(archer);
                    Check.True(spot1.Guard != null && hud.money == 80, row + ": the archer is bought, money " + hud.money);

                    List<string> log = LogRecorder.Capture(() =>
                    {
                        MenuScene.Tap(0, spot);
                        Check.True(RadialMenu.Current != null && RadialMenu.Current.ItemObjects.Length == 2,
                                   row + ": the upgrade menu is open");
                        Press(archer);
                        if (row.StartsWith("the buying"))
                            return;
                        RadialMenu menu = RadialMenu.Current;
                        Check.True(menu != null && menu.Armed && menu.ItemObjects[0].name.StartsWith("MenuItem-Sell-Armed"),
                                   row + ": the first choice arms the sell slot");
                        Check.Equal("+42", hud.refundText.text, row + ": the slot shows the refund");
                        if (row.StartsWith("sell once"))
                        {
                            // A second finger closes the menu with nothing chosen.
                            Host.TouchDown(0, spot.x, spot.y);
                            Host.TouchDown(1, spot.x + 60f, spot.y);
                            Host.Frames(1);
                            Host.TouchUp(0, spot.x, spot.y);
                            Host.TouchUp(1, spot.x + 60f, spot.y);
                            Host.Frames(2);
                            Check.True(!RadialMenu.IsOpen && hud.refundText.text == "", row + ": closed, no refund shown");
                            MenuScene.Tap(0, spot);
                            Check.True(RadialMenu.Current != null && !RadialMenu.Current.Armed, row + ": a new menu, unarmed");
                        }
                        Press(archer);
                    });
                    List<string> sold = log.FindAll(line => line.StartsWith("Guard ") && line.Contains(" sold on "));
                    if (row.StartsWith("sell twice"))
                    {
                        Check.True(spot1.Guard == null && hud.money == 122, row + ": sold for 42, money " + hud.money);
                        Check.Equal("Guard Guard-Archer-0 sold on Spot1: money 80 -> 122", string.Join(" / ", sold.ToArray()),
                                    row + ": one line for the sale");
                        Check.True(!RadialMenu.IsOpen && hud.refundText.text == "", row + ": the menu is closed");
                    }
                    else
                    {
                        Check.True(spot1.Guard != null && spot1.Guard.name.StartsWith("Guard-Archer") && hud.money == 80,
                                   row + ": the archer stays, money " + hud.money);
                        Check.Equal(0, sold.Count, row + ": nothing sold");
                        Check.True(RadialMenu.Current != null && RadialMenu.Current.Armed, row + ": the slot waits, armed");
                        RadialMenu.Current.Close(-1);
                    }
                }
            });
        }

        // A tap out on the map beyond the menu's reach dismisses it and
        // chooses nothing, whatever item lies in its direction; a tap on the
        // item's outer side, an overshoot past it, still choose it. On the
        // first chapter's Spot2, mid-screen, where the map beyond the reach
        // is in view: the build menu's archer, then the upgrade menu's armed
        // sell slot. The shares are of the menu's reach.
        [Test]
        public static void ATapBeyondTheMenusReachClosesItAndBuysOrSellsNothing()
        {
            PhoneLevel.WithTutorialDone(() =>
            {
                Host.LoadLevel(Scenes.ChapterPrefix + "00");
                Host.Frames(1);
                HudDisplay hud = HudDisplay.Instance;
                BuildSpot spot1 = GameObject.Find("Spot2").GetComponent<BuildSpot>();
                Vector2 spot = OnScreen(spot1.transform.position);
                // A point along item i's direction, at a share of the menu's reach.
                System.Func<int, float, Vector2> along = (item, share) =>
                {
                    RadialMenu open = RadialMenu.Current;
                    Check.True(open != null && open.OuterRadius > open.ItemRadius, "an open menu, its reach beyond its items");
                    Vector2 at = OnScreen(open.transform.position +
                                          RadialMenu.ItemDirection(item, open.SectorAngle) * open.OuterRadius * share);
                    Check.True(at.x >= 0f && at.x < Screen.width && at.y >= 0f && at.y < Screen.height,
                               "the point " + at + " is on the screen");
                    return at;
                };
                MenuScene.Tap(0, spot);
                Press(along(1, 1.3f));
                Check.True(!RadialMenu.IsOpen && spot1.Guard == null && hud.money == 150,
                           "beyond the reach past the archer: closed, nothing bought, money " + hud.money);
                MenuScene.Tap(0, spot);
                Press(along(1, 0.7f));
                Check.True(spot1.Guard != null && hud.money == 80, "inside the reach: the archer, money " + hud.money);

                MenuScene.Tap(0, spot);
                Press(along(BuildSpot.SellItem, 0.7f));
                Check.True(RadialMenu.Current != null && RadialMenu.Current.Armed, "the sell slot armed");
                Press(along(BuildSpot.SellItem, 1.3f));
                Check.True(!RadialMenu.IsOpen && spot1.Guard != null && hud.money == 80 && hud.refundText.text == "",
                           "beyond the reach past the armed slot: closed, nothing sold, money " + hud.money);
            });
        }

        // A slot's face: the disc inside its rim (the icon's circle of
        // radius 30 in 64, its rim 3 wide), on the screen.
        const float FaceShare = 28.5f / 32f;
        // How far in from the face's edge a label keeps, as a share of the
        // slot: two texels of the 64.
        const float FaceMargin = 2f / 64f;

        // How far above the slot's middle the guard's glyph ends, as a share
        // of the slot: four texels of the 64.
        const float GlyphClearance = 4f / 64f;

        // Where a line of figures inks inside its drawn line box: from the
        // baseline to the digits' cap (DejaVu's line is 1.164 em: 0.236 em
        // of descent under the baseline, digits 0.729 em high).
        static Rect DigitInk(Rect line)
        {
            float em = line.height / 1.164f;
            float baseline = line.yMin + 0.236f * em;
            return new Rect(line.xMin, baseline, line.width, 0.729f * em);
        }

        // Whether every corner of the rectangle lies inside the disc.
        static bool InsideDisc(Rect r, Vector2 centre, float radius)
        {
            foreach (Vector2 corner in new[] {new Vector2(r.xMin, r.yMin), new Vector2(r.xMax, r.yMin),
                                             new Vector2(r.xMin, r.yMax), new Vector2(r.xMax, r.yMax)})
            {
                if ((corner - centre).magnitude > radius)
                    return false;
            }
            return true;
        }

        // Every slot of every chapter's menus says what it costs or pays
        // before it is chosen, at both screen sizes and with the fonts the
        // game draws with: on an empty spot, as soon as its menu opens, each
        // guard's price on its slot's face, under the glyph, a margin in from
        // the rim, in the slot figures' font (whose digits FontBakeFigures
        // measures in the built atlas), for the guards the chapter offers and
        // for every guard, and no price on a locked slot; on an occupied spot, as soon as
        // its menu opens, the sell slot's refund and the upgrade slot's price
        // (the special's slot costs nothing), each hung under its slot, clear
        // of its face (the armed slot's tick stays in view), on the screen
        // and clear of the other slot, for a guard of any chapter's catalogue
        // at any level. The refund stays where it was once the slot is armed.
        [Test]
        public static void EverySlotsLabelStandsInsideItsTile()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                int[][] sizes = {new[] {480, 320}, new[] {960, 640}};
                foreach (int[] size in sizes)
                {
                    Host.SetScreenSize(size[0], size[1]);
                    string at = " at " + size[0] + " x " + size[1];
                    foreach (string chapter in new[] {"00", "01", "02"})
                    {
                        Host.LoadLevel(Scenes.ChapterPrefix + chapter);
                        Host.Frames(1);
                        HudDisplay hud = HudDisplay.Instance;
                        BuildSpot spot1 = GameObject.Find("Spot1").GetComponent<BuildSpot>();
                        Vector2 spot = OnScreen(spot1.transform.position);

                        // The build menu as the spot opens it.
                        UnitCatalogue catalogue = UnitCatalogue.Instance;
                        bool[] locked = (bool[])catalogue.Locked.Clone();
                        Font slotFont = size[0] < HudDisplay.LargeFontWidth ? hud.refundSmallFont : hud.refundLargeFont;
                        Check.Equal(size[0] < HudDisplay.LargeFontWidth ? "SlotSmall" : "SlotLarge", slotFont.name,
                                    "the slot figures' font" + at);
                        try
                        {
                            foreach (bool every in new[] {false, true})
                            {
                                if (every)
                                    catalogue.Locked = new bool[UnitCatalogue.TypeCount];
                                string offered = chapter + (every ? " every guard" : " its guards") + at;
                                spot1.OpenMenu();
                                Host.Frames(1);
                                RadialMenu build = RadialMenu.Current;
                                Check.True(build != null, offered + ": the build menu is open");
                                int shown = 0;
                                for (int i = 0; i < build.ItemObjects.Length; ++i)
                                {
                                    GUIText text = hud.BuildPriceText(i);
                                    if (!build.ItemEnabled[i])
                                    {
                                        Check.True(text == null || text.text == "", offered + ": locked slot " + i + " shows no price");
                                        continue;
                                    }
                                    ++shown;
                                    string what = offered + " " + build.ItemObjects[i].name;
                                    Check.True(text != null, what + ": a price is written");
                                    Check.Equal(catalogue.GetBaseUnit((UnitType)i).Cost.ToString(), text.text, what + ": its price");
                                    Check.True(text.font == slotFont, what + ": in the slot figures' font");
                                    Rect slot = ScreenSquare(LookOf(build.ItemObjects[i]));
                                    Rect drawn = DigitInk(text.GetScreenRect(null));
                                    Check.True(InsideDisc(drawn, Middle(slot), slot.width * (0.5f * FaceShare - FaceMargin)),
                                               what + ": " + drawn + " on the face of " + slot);
                                    Check.True(drawn.yMax <= Middle(slot).y + slot.width * GlyphClearance,
                                               what + ": " + drawn + " under the glyph's foot");
                                }
                                Check.True(shown > 0, offered + ": a guard is offered");
                                build.Close(-1);
                                Host.Frames(1);
                                for (int i = 0; i < build.ItemObjects.Length; ++i)
                                    Check.True(hud.BuildPriceText(i) == null || hud.BuildPriceText(i).text == "",
                                               offered + ": slot " + i + "'s price goes with the menu");
                            }
                        }
                        finally
                        {
                            catalogue.Locked = locked;
                        }

                        for (int type = 0; type < UnitCatalogue.TypeCount; ++type)
                        {
                            if (!catalogue.IsAvailable((UnitType)type))
                                continue;
                            for (int level = 0; catalogue.GetPrefab((UnitType)type, level) != null; ++level)
                            {
                                GameObject prefab = catalogue.GetPrefab((UnitType)type, level);
                                spot1.PlaceGuard(prefab, BuildSpot.PlaceRestore);
                                Host.Frames(1);
                                string what = chapter + " " + prefab.name + at;
                                MenuScene.Tap(0, spot);
                                RadialMenu menu = RadialMenu.Current;
                                Check.True(menu != null, what + ": its menu is open");
                                Unit guard = spot1.Guard;
                                int refund = BuildSpot.Refund(prefab.GetComponent<Unit>().Cost, hud.refundRatio);
                                Check.Equal("+" + refund, hud.refundText.text, what + ": the sell slot's refund before a tap");
                                bool upgradable = !guard.HasSpecial && guard.IsUpgradable();
                                Check.Equal(upgradable ? "-" + guard.GetUpgradeCost() : "", hud.priceText.text,
                                            what + ": the upgrade slot's price before a tap");
                                Rect sell = ScreenSquare(LookOf(menu.ItemObjects[BuildSpot.SellItem]));
                                Rect other = ScreenSquare(LookOf(menu.ItemObjects[BuildSpot.UpgradeItem]));
                                ExpectHungUnder(hud.refundText, hud.refundShadow, sell, other, what + " refund");
                                if (upgradable)
                                    ExpectHungUnder(hud.priceText, hud.priceShadow, other, sell, what + " price");
                                Rect before = hud.refundText.GetScreenRect(null);
                                Press(OnScreen(menu.ItemObjects[BuildSpot.SellItem].transform.position));
                                Check.True(menu.Armed && hud.refundText.text == "+" + refund,
                                           what + ": the armed slot shows '" + hud.refundText.text + "'");
                                Check.True(hud.refundText.GetScreenRect(null) == before, what + ": the refund stays put");
                                ExpectHungUnder(hud.refundText, hud.refundShadow,
                                                ScreenSquare(LookOf(menu.ItemObjects[BuildSpot.SellItem])), other,
                                                what + " armed refund");
                                menu.Close(-1);
                                Host.Frames(1);
                                Check.True(hud.refundText.text == "" && hud.priceText.text == "",
                                           what + ": the figures go with the menu");
                                Host.Frames(1);
                                spot1.Sell();
                                Host.Frames(1);
                            }
                        }
                    }
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
                RadialMenu.IsOpen = false;
                RadialMenu.Current = null;
            }
        }

        // Every spot's ring stays on its spot, whole on the screen: in every
        // chapter, at both screen sizes, from the camera's nearest and its
        // farthest zoom, the spot's build menu and, with an archer on it,
        // its upgrade menu open with the ring's centre within 8 pixels of
        // the spot's, every slot inside the screen, and neither the ring nor
        // the archer's range circle under a HUD button. Closing the menu
        // gives the player's view back.
        [Test]
        public static void EverySpotsRingStaysOnItsSpotWholeOnTheScreenAtEveryZoom()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                foreach (int[] size in new[] {new[] {480, 320}, new[] {960, 640}})
                {
                    Host.SetScreenSize(size[0], size[1]);
                    foreach (string chapter in new[] {"00", "01", "02"})
                    {
                        Host.LoadLevel(Scenes.ChapterPrefix + chapter);
                        Host.Frames(1);
                        HudDisplay hud = HudDisplay.Instance;
                        hud.money = 10000;
                        Transform view = Camera.main.transform;
                        foreach (float z in new[] {0f, -100000f})
                        {
                            string zoom = z == 0f ? "nearest" : "farthest";
                            foreach (BuildSpot spot in Object.FindObjectsOfType(typeof(BuildSpot)))
                            {
                                foreach (bool guarded in new[] {false, true})
                                {
                                    if (guarded)
                                        spot.PlaceGuard(UnitCatalogue.Instance.GetPrefab(UnitType.Archer, 0), BuildSpot.PlaceRestore);
                                    view.position = new Vector3(view.position.x, view.position.y, z);
                                    Host.Frames(2);
                                    Vector3 before = view.position;
                                    string what = chapter + " " + spot.name + (guarded ? " guarded" : " empty") + " at " +
                                                  size[0] + " x " + size[1] + ", " + zoom + " zoom";
                                    spot.OpenMenu();
                                    Host.Frames(1);
                                    RadialMenu menu = RadialMenu.Current;
                                    Check.True(menu != null, what + ": its menu is open");
                                    Vector2 centre = OnScreen(menu.transform.position);
                                    Vector2 own = OnScreen(spot.transform.position);
                                    Check.True((centre - own).magnitude <= 8f,
                                               what + ": the ring at " + centre + ", its spot at " + own);
                                    foreach (GameObject item in menu.ItemObjects)
                                    {
                                        Rect slot = ScreenSquare(LookOf(item));
                                        Check.True(slot.xMin >= 0f && slot.yMin >= 0f && slot.xMax <= Screen.width &&
                                                       slot.yMax <= Screen.height,
                                                   what + ": " + item.name + " " + slot + " on the screen");
                                    }
                                    Rect ring = ScreenSquare(LookOf(menu.transform.Find("Menu-Backdrop(Clone)").gameObject));
                                    float ringRadius = ring.width / 2f * 31f / 32f;
                                    float rangeRadius = 0f;
                                    if (spot.RangeIndicator != null)
                                    {
                                        Vector2 rim = OnScreen(spot.RangeIndicator.transform.position +
                                                               Vector3.right * spot.RangeIndicator.transform.lossyScale.x);
                                        rangeRadius = (rim - OnScreen(spot.RangeIndicator.transform.position)).magnitude;
                                    }
                                    Check.True(!guarded || rangeRadius > 0f, what + ": the archer's range circle shows");
                                    foreach (GUIElement button in HudButtons())
                                    {
                                        if (!button.enabled)
                                            continue;
                                        Rect b = button.GetScreenRect(null);
                                        Check.True(DiscClear(Middle(ring), ringRadius, b),
                                                   what + ": the ring r " + ringRadius + " clear of " + button.name + " " + b);
                                        Check.True(DiscClear(own, rangeRadius, b),
                                                   what + ": the range circle r " + rangeRadius + " clear of " + button.name + " " + b);
                                    }
                                    ExpectSkyOverTheTop(what);
                                    menu.Close(-1);
                                    Host.Frames(1);
                                    Check.True(view.position == before, what + ": the player's view back, " + view.position +
                                                                            " for " + before);
                                    if (guarded)
                                    {
                                        spot.Sell();
                                        Host.Frames(1);
                                    }
                                }
                            }
                        }
                    }
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
                RadialMenu.IsOpen = false;
                RadialMenu.Current = null;
            }
        }

        // The screen's top rows show the sky wherever the camera stands: at
        // the sky's depth, the top corners' rays meet one of the sky's quads
        // (the backdrop's pieces whose names begin with "Sky").
        static void ExpectSkyOverTheTop(string what)
        {
            Camera camera = Camera.main;
            List<Bounds> sky = new List<Bounds>();
            foreach (Renderer piece in Object.FindObjectsOfType(typeof(Renderer)))
            {
                if (piece.gameObject.name.StartsWith("Sky") && piece.transform.parent != null &&
                    piece.transform.parent.name == "Backdrop")
                    sky.Add(piece.bounds);
            }
            Check.True(sky.Count > 0, what + ": the level has its sky");
            foreach (float x in new[] {0f, Screen.width / 2f, Screen.width})
            {
                bool covered = false;
                foreach (Bounds quad in sky)
                {
                    float depth = quad.center.z - camera.transform.position.z;
                    Vector3 at = camera.ScreenToWorldPoint(new Vector3(x, Screen.height, depth));
                    covered |= at.x >= quad.min.x && at.x <= quad.max.x && at.y >= quad.min.y && at.y <= quad.max.y;
                }
                Check.True(covered, what + ": the sky over the screen's top at x " + x + ", the camera at " +
                                        camera.transform.position);
            }
        }

        // A slot's figure and its shadow hang under the slot's face, on the
        // screen, clear of the other slot.
        static void ExpectHungUnder(GUIText text, GUIText shadow, Rect slot, Rect other, string what)
        {
            float face = slot.width / 2f * FaceShare;
            float faceFoot = Middle(slot).y - face;
            foreach (GUIText label in new[] {text, shadow})
            {
                Rect drawn = label.GetScreenRect(null);
                Check.True(drawn.yMax <= faceFoot + 1f, what + ": " + label.name + " " + drawn + " under the face's foot " + faceFoot);
                Check.True(drawn.xMin >= slot.xMin - 1f && drawn.xMax <= slot.xMax + 1f,
                           what + ": " + label.name + " " + drawn + " under its slot " + slot);
                Check.True(drawn.xMin >= 0f && drawn.yMin >= 0f && drawn.xMax <= Screen.width && drawn.yMax <= Screen.height,
                           what + ": " + label.name + " " + drawn + " on the screen");
                Check.True(!Overlap(drawn, other), what + ": " + label.name + " " + drawn + " clear of the other slot " + other);
            }
        }

        // With Spot1's menus open on the first chapter, a press on a HUD
        // button is the HUD's alone: Pause pauses and buys or sells nothing,
        // nor does the pause menu's "Close menu" over the ring; fast
        // forward's part over the ring runs fast and buys nothing; a press on
        // the archer's slot buys it as before.
        [Test]
        public static void APressOnTheHudNeverBuysOrSellsThroughTheOpenMenu()
        {
            PersistentGameState state = PersistentGameState.Instance;
            state.progress.tutorialPending = false;
            try
            {
                Host.SetScreenSize(480, 320);
                string[] rows = {"build, Pause", "upgrade and sell, Pause", "build, fast forward's right part",
                                 "build, the archer's slot"};
                foreach (string row in rows)
                {
                    Host.LoadLevel(Scenes.ChapterPrefix + "00");
                    Host.Frames(1);
                    HudDisplay hud = HudDisplay.Instance;
                    BuildSpot spot1 = GameObject.Find("Spot1").GetComponent<BuildSpot>();
                    spot1.OpenMenu();
                    Host.Frames(1);
                    Vector2 archer = OnScreen(spot1.Menu.ItemObjects[1].transform.position);
                    bool upgrade = row.StartsWith("upgrade");
                    if (upgrade)
                    {
                        Press(archer);
                        Check.True(spot1.Guard != null && hud.money == 80, row + ": the archer first");
                        Host.Frames(1);
                        spot1.OpenMenu();
                        Host.Frames(1);
                        Check.Equal(2, spot1.Menu.ItemObjects.Length, row + ": the upgrade menu is open");
                    }
                    Rect pause = hud.pauseButton.GetScreenRect(null);
                    Rect fast = hud.fastForwardButton.GetScreenRect(null);
                    if (row.EndsWith("Pause"))
                        Press(Middle(pause));
                    else if (row.EndsWith("right part"))
                        Press(new Vector2(fast.xMax - 4f, Middle(fast).y));
                    else
                        Press(archer);

                    string expected = row.EndsWith("Pause") ? "paused" : row.EndsWith("right part") ? "fast" : "normal";
                    string speed = hud.paused ? "paused" : hud.fastForward ? "fast" : "normal";
                    Check.Equal(expected, speed, row);
                    if (row.EndsWith("slot"))
                        Check.True(spot1.Guard != null && spot1.Guard.name.StartsWith("Guard-Archer") && hud.money == 80,
                                   row + ": the archer is bought, money " + hud.money);
                    else if (upgrade)
                        Check.True(spot1.Guard != null && hud.money == 80, row + ": the archer stays, money " + hud.money);
                    else
                        Check.True(spot1.Guard == null && hud.money == 150, row + ": no guard, money " + hud.money);
                    // The pause closes the open menu with nothing chosen, and
                    // its panel's "Close menu" closes the pause menu alone.
                    if (row.EndsWith("Pause"))
                    {
                        Check.True(RadialMenu.Current == null && !RadialMenu.IsOpen, row + ": the menu is closed");
                        string resume = ((PauseMenu)hud.pausedSign).resumeCaption;
                        DrawnControl close = System.Array.Find(Host.DrawnControls(), c => c.Text == resume);
                        Press(new Vector2(close.Rect.x + close.Rect.width / 2f,
                                          Screen.height - (close.Rect.y + close.Rect.height / 2f)));
                        Check.True(!hud.pausedSign.enabled && hud.money == (upgrade ? 80 : 150) &&
                                       (spot1.Guard == null) != upgrade,
                                   row + ", then Close menu: nothing bought or sold, money " + hud.money);
                    }
                    if (RadialMenu.Current != null)
                        RadialMenu.Current.Close(-1);
                    hud.SetNormalSpeed();
                }
            }
            finally
            {
                state.progress.tutorialPending = true;
                RadialMenu.IsOpen = false;
                RadialMenu.Current = null;
            }
        }
    }
}
