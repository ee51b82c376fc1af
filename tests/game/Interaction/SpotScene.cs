using System;
using System.Collections.Generic;
using NivexEngine;
using NivexGameTests.Paths;
using NivexGameTests.Units;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // Build spots of a test made as the level content makes them: a HUD
    // (money 150, refund 0.6) and a level run, a catalogue
    // of sentries (60, then 100) and archers (70, then 120), and spots on the
    // nodes S1 and S2 of a straight road A-S1-B-S2-C, each with its anchor,
    // base and tap child, menus from stand-in prefabs and the decorations'
    // prefabs named after what they are ("Base1", "Marker1"). Prefabs are
    // inactive objects, children included; their copies start active, as a
    // loaded prefab's do. One scene at a time: its nodes take the indices.
    public sealed class SpotScene : IDisposable
    {
        readonly List<GameObject> made = new List<GameObject>();
        readonly QuadScene quads = new QuadScene();
        readonly Camera camera;
        readonly RenderTexture target;
        public readonly PathScene Path = new PathScene("A -40 0, S1 0 0, B 40 0, S2 80 0, C 120 0",
                                                       "A-S1, S1-B, B-S2, S2-C");
        public readonly HudDisplay Hud;
        public readonly LevelRun Run;
        public readonly UnitCatalogue Catalogue;
        public readonly GameObject[] Sentries;
        public readonly GameObject[] Archers;
        public readonly GameObject BuildMenu;
        public readonly GameObject UpgradeMenu;
        public readonly GameObject SpecialMenu;
        public readonly GameObject[] Bases = new GameObject[7];
        public readonly GameObject[] Markers;
        public readonly GameObject ChargeBarPrefab;

        public SpotScene()
        {
            GameObject level = Made("Level", true);
            Run = level.AddComponent<LevelRun>();
            Hud = level.AddComponent<HudDisplay>();
            Hud.money = 150;
            Hud.refundRatio = 0.6f;
            GameObject view = Made("SpotCamera", true);
            view.transform.position = new Vector3(0f, 0f, -150f);
            camera = view.AddComponent<Camera>();
            camera.fieldOfView = 60f;
            target = new RenderTexture(960, 640, 16);
            camera.targetTexture = target;
            camera.aspect = 960f / 640f;

            Sentries = new[] { Guard("Guard-Sentry-0", UnitType.Sentry, 60, Unit.Melee, 20f),
                               Guard("Guard-Sentry-1", UnitType.Sentry, 100, Unit.Melee, 20f) };
            Archers = new[] { Guard("Guard-Archer-0", UnitType.Archer, 70, Unit.Ranged, 30f),
                              Guard("Guard-Archer-1", UnitType.Archer, 120, Unit.Ranged, 35f) };
            GameObject holder = Made("Catalogue", false);
            Catalogue = holder.AddComponent<UnitCatalogue>();
            Catalogue.PrefabsA = Sentries;
            Catalogue.PrefabsB = Archers;
            Catalogue.PrefabsC = Catalogue.PrefabsD = Catalogue.PrefabsE = Catalogue.PrefabsF = new GameObject[0];
            holder.active = true;

            BuildMenu = Menu("BuildMenu", 6, -1);
            UpgradeMenu = Menu("UpgradeMenu", 2, BuildSpot.SellItem);
            SpecialMenu = Menu("SpecialMenu", 2, BuildSpot.SellItem);
            for (int type = 0; type < Bases.Length; ++type)
            {
                Bases[type] = Made("Base" + type, false);
                Child(Bases[type], Children.Anchor);
            }
            Markers = new[] { Made("Marker1", false), Made("Marker2", false) };
            ChargeBarPrefab = ChargeBarObject("ChargeBar", false);
            // The HUD takes the profile's menu kind as the level starts: tap
            // menus are set after that.
            Host.Frames(1);
            Hud.option4Copy = false;
        }

        GameObject Made(string name, bool active)
        {
            GameObject made = new GameObject(name);
            made.active = active;
            this.made.Add(made);
            return made;
        }

        static GameObject Child(GameObject parent, string name)
        {
            // Objects are active one by one: a child of a prefab must be
            // inactive itself, or its scripts wake in the prefab.
            GameObject child = new GameObject(name);
            child.active = parent.active;
            child.transform.parent = parent.transform;
            child.transform.localPosition = Vector3.zero;
            return child;
        }

        public GameObject Guard(string name, UnitType type, int cost, int combatKind, float radius)
        {
            GameObject prefab = Made(name, false);
            prefab.transform.position = new Vector3(0f, 500f, 0f);
            GuardUnit unit = prefab.AddComponent<GuardUnit>();
            unit.Type = type;
            unit.Cost = cost;
            unit.CombatKind = combatKind;
            unit.GuardRadius = radius;
            unit.UpgradeTime = 0.5f;
            GameObject rig = Child(Child(prefab, Children.Model), "AnimRig");
            rig.AddComponent<Animation>().playAutomatically = false;
            prefab.AddComponent<BasicGuard>();
            prefab.AddComponent<PathFollower>();
            prefab.AddComponent<AnimationController>();
            prefab.AddComponent<SoundCueRecorder>();
            return prefab;
        }

        // A walker prefab: the unit, its controller, follower and rig.
        public GameObject Walker(string name)
        {
            GameObject prefab = Made(name, false);
            prefab.tag = Tags.Walker;
            prefab.AddComponent<WalkerUnit>();
            GameObject rig = Child(Child(prefab, Children.Model), "AnimRig");
            rig.AddComponent<Animation>().playAutomatically = false;
            prefab.AddComponent<Walker>();
            prefab.AddComponent<PathFollower>();
            prefab.AddComponent<AnimationController>();
            return prefab;
        }

        // A menu prefab as the template lays it out: the root at the spot,
        // the RadialMenu on its child, n items with as many alternates, the
        // item that asks twice (-1: none) with its armed look.
        GameObject Menu(string name, int items, int confirm)
        {
            GameObject root = Made(name, false);
            GameObject ring = Child(root, "Ring");
            RadialMenu menu = ring.AddComponent<RadialMenu>();
            menu.ViewCamera = camera;
            menu.ItemRadius = 14f;
            menu.HighlightRadius = 14f;
            menu.DeadZone = 5f;
            menu.ItemPrefabs = new GameObject[items];
            menu.AlternateItemPrefabs = new GameObject[items];
            for (int i = 0; i < items; ++i)
            {
                menu.ItemPrefabs[i] = Made(name + "-Item" + i, false);
                menu.AlternateItemPrefabs[i] = Made(name + "-Alternate" + i, false);
            }
            menu.DisabledItemPrefab = Made(name + "-Disabled", false);
            menu.BackdropPrefab = Made(name + "-Backdrop", false);
            menu.HighlightPrefab = Made(name + "-Highlight", false);
            menu.ConfirmItem = confirm;
            if (confirm >= 0)
                menu.ArmedItemPrefab = Made(name + "-Armed", false);
            return root;
        }

        // A charge bar: Fill and Frame quad parts and the collider a tap
        // hits.
        public GameObject ChargeBarObject(string name, bool active)
        {
            GameObject bar = Made(name, false);
            bar.AddComponent<BoxCollider>();
            foreach (string part in new[] { Children.Fill, Children.Frame, Children.Glyph })
                Child(bar, part).AddComponent<XManPart>().Frames = new[] { quads.Red };
            bar.AddComponent<ChargeBar>();
            if (active)
                bar.SetActiveWithChildren(true);
            return bar;
        }

        // The spot on the node, woken once its prefabs are set; configure
        // runs before it wakes (saved values, say). Run Frames(1) for its
        // Start.
        public BuildSpot Spot(string node, Action<BuildSpot> configure)
        {
            GameObject spot = Path[node].gameObject;
            spot.active = false;
            spot.name = "Spot-" + node;
            Child(spot, Children.Anchor);
            Child(spot, Children.Base);
            GameObject tap = Child(spot, Children.Tap);
            tap.AddComponent<BoxCollider>();
            tap.AddComponent<SpotTapDetector>();
            SphereCollider area = spot.AddComponent<SphereCollider>();
            area.isTrigger = true;
            spot.AddComponent<SoundCueRecorder>();
            BuildSpot built = spot.AddComponent<BuildSpot>();
            built.BuildMenuPrefab = BuildMenu;
            built.UpgradeMenuPrefab = UpgradeMenu;
            built.SpecialMenuPrefab = SpecialMenu;
            built.BasePrefabs = Bases;
            built.LevelMarkerPrefabs = Markers;
            built.ChargeBarPrefab = ChargeBarPrefab;
            built.SpotBarPrefab = Made("SpotBar", false);
            built.SpotBarPrefab.AddComponent<UnitBar>();
            built.RangeIndicatorPrefab = Made("Range", false);
            if (configure != null)
                configure(built);
            spot.SetActiveWithChildren(true);
            Path.Rebuild();
            return built;
        }

        public static string Heard(Component on)
        {
            SoundCueRecorder recorder = on.GetComponent<SoundCueRecorder>();
            return recorder != null ? recorder.Heard : "(no recorder)";
        }

        public void Dispose()
        {
            if (RadialMenu.Current != null)
                Object.DestroyImmediate(RadialMenu.Current.transform.root.gameObject);
            foreach (BuildSpot spot in Object.FindObjectsOfType(typeof(BuildSpot)))
            {
                if (spot.Guard != null)
                    Object.DestroyImmediate(spot.Guard.gameObject);
            }
            foreach (GameObject root in made)
            {
                if (root != null)
                    Object.DestroyImmediate(root);
            }
            Path.Dispose();
            quads.Dispose();
            Object.DestroyImmediate(target);
            CameraFraming.Frozen = false;
        }
    }
}
