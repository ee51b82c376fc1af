using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using NivexEngine;
using Object = NivexEngine.Object;

// The first level's guided steps: look at where the walkers come from and
// where they go, build a guard on one spot, watch a wave, upgrade the guard,
// watch the next wave and leave. Each step shows its line in a box at the
// bottom of the screen, points an arrow at what matters and glides the
// camera rig to the step's stop. Its presence keeps the HUD from starting
// the waves itself; a profile that has done it switches it off.
public class Tutorial : MonoBehaviour
{
    // The tutorial texts hold one line per step.
    public const int LineCount = 10;
    const float VirtualWidth = 960f;
    const float VirtualHeight = 640f;
    const float GlideArrival = 0.01f;
    const int FirstWaveWalkers = 3;
    const int SecondWaveWalkers = 5;
    // The second wave ends with a late group, after this many empty groups
    // (each a group interval long): the upgraded archer's special bar turns
    // gold while these walkers are still on their way, so the practice can
    // release it once.
    const int LateGroupWalkers = 4;
    const int LateGroupDelayGroups = 2;
    // The GUI's scripts draw at depth 1 unless they say otherwise; a higher
    // depth is drawn first, under them.
    const int BoxDepth = 2;

    public GUIStyle BoxStyle;
    public GameObject WalkerPrefab;
    public GameObject ArrowPrefab;
    public BuildSpot Spot;
    public Vector3[] CameraStops;
    public WaveSpawner Spawner;
    public GoalZone Goal;
    public GameObject Arrow;
    public string[] Texts;
    public float ArrowDistance = 5f;
    public int StartMoney = 100;
    public Rect BoxRect = new Rect(0f, 540f, VirtualWidth, 100f);
    public float CameraMoveTime = 3f;
    public int Stop;
    public TutorialStep Step;
    public bool SawWalkers;
    // Set while the camera glides to a stop. A press during the glide ends
    // it at once, the camera standing at its stop, and counts as the
    // step's tap: the line on show asks for it.
    public bool Gliding;
    bool buildSpotOffered;
    Vector3 glideTarget;
    // Set by the practice's last tap: the run it hands over to says the
    // practice's last line at its start, before its first guard.
    static bool handedOver;

    void Awake()
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state != null && state.progress != null && !state.progress.tutorialPending)
        {
            Debug.Log(TutorialLog.SwitchedOff);
            gameObject.SetActiveWithChildren(false);
            return;
        }
        // Found here rather than at Start, so that a tutorial missing a part
        // is gone before the HUD decides whether to start the waves.
        Spawner = FirstSpawner();
        Goal = (GoalZone)FindFirstObjectOfType(typeof(GoalZone));
        Texts = StepTexts();
        string missing = MissingPart();
        if (missing != null)
        {
            Debug.LogError(string.Format(TutorialLog.Missing, name, missing));
            gameObject.SetActiveWithChildren(false);
        }
    }

    // The table is read on first use; a table without the key gives no
    // lines, which MissingPart reports.
    static string[] StepTexts()
    {
        if (!TextTable.HasText(DictKey.TutorialSteps))
            TextTable.Load(TextTable.CurrentLanguage);
        return TextTable.HasText(DictKey.TutorialSteps) ? TextTable.GetLines(DictKey.TutorialSteps) : new string[0];
    }

    // The spawner described first in the level: the lowest instance ID.
    static WaveSpawner FirstSpawner()
    {
        WaveSpawner first = null;
        foreach (Object found in FindObjectsOfType(typeof(WaveSpawner)))
        {
            WaveSpawner spawner = (WaveSpawner)found;
            if (first == null || spawner.GetInstanceID() < first.GetInstanceID())
                first = spawner;
        }
        return first;
    }

    string MissingPart()
    {
        if (Spot == null) return "Spot";
        if (Spawner == null) return "WaveSpawner";
        if (Goal == null) return "GoalZone";
        if (WalkerPrefab == null) return "WalkerPrefab";
        if (ArrowPrefab == null) return "ArrowPrefab";
        if (CameraStops == null || CameraStops.Length < 3) return "CameraStops";
        if (Texts.Length < LineCount)
            return string.Format(CultureInfo.InvariantCulture, TutorialLog.FewLines, Texts.Length, LineCount);
        return null;
    }

    void Start()
    {
        List<Wave> waves = Spawner.CurrentWaves;
        if (waves != null)
        {
            waves.Clear();
            waves.Add(WaveOf(FirstWaveWalkers));
            Wave second = WaveOf(SecondWaveWalkers);
            for (int i = 0; i < LateGroupDelayGroups; ++i)
                second.Add(new WaveGroup(0, WalkerPrefab));
            second.Add(new WaveGroup(LateGroupWalkers, WalkerPrefab));
            waves.Add(second);
        }
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null)
        {
            // The HUD already shows the level's own starting money.
            hud.money = StartMoney;
            hud.RefreshTexts();
        }
        foreach (Object detector in FindObjectsOfType(typeof(SpotTapDetector)))
            ((SpotTapDetector)detector).enabled = false;
        UnitCatalogue catalogue = UnitCatalogue.Instance;
        if (catalogue != null)
        {
            for (int type = 0; type < UnitCatalogue.TypeCount; ++type)
            {
                if (type != (int)UnitType.Archer)
                    catalogue.Lock((UnitType)type);
            }
        }
        Transform rig = Rig();
        if (rig != null)
            rig.position = CameraStops[Stop];
        Debug.Log(string.Format(CultureInfo.InvariantCulture, LogLines.TutorialStep, (int)Step));
    }

    Wave WaveOf(int walkers)
    {
        Wave wave = new Wave();
        wave.Add(new WaveGroup(walkers, WalkerPrefab));
        return wave;
    }

    static Transform Rig()
    {
        Camera camera = Camera.main;
        return camera != null ? camera.transform.parent : null;
    }

    // How far the main camera stands in front of the plane z = 0.
    static float ViewDepth()
    {
        Camera camera = Camera.main;
        return camera != null ? -camera.transform.position.z : 0f;
    }

    void EnterStep(TutorialStep step)
    {
        Step = step;
        Debug.Log(string.Format(CultureInfo.InvariantCulture, LogLines.TutorialStep, (int)step));
        // The new step's line is the message now: a passing hint of the
        // strip, which the box gave way to, ends with the step it spoke in.
        if (HudDisplay.Instance != null)
            HudDisplay.Instance.EndPassingHint();
    }

    void Update()
    {
        float d = ViewDepth();
        switch (Step)
        {
        case TutorialStep.LookAtSpawn:
            if (GoOnTapped())
            {
                EnterStep(TutorialStep.LookAtGoal);
                Stop += 1;
                StartGlide();
            }
            if (Step == TutorialStep.LookAtSpawn)
                PointAtSpawn();
            else
                PointAt(Goal.transform.position, ArrowDistance);
            break;
        case TutorialStep.LookAtGoal:
            if (GoOnTapped())
            {
                EndGlide();
                EnterStep(TutorialStep.OpenBuildMenu);
                Stop += 1;
                StartGlide();
                Spot.MenuOpened += OnSpotMenuOpened;
                PointAt(Spot.transform.position, ArrowDistance);
            }
            else
                PointAt(Goal.transform.position, ArrowDistance);
            break;
        case TutorialStep.OpenBuildMenu:
            if (Gliding && GoOnTapped())
            {
                // The press that ends the glide is the spot's when it lands
                // on the spot as the last frame drew it: its release opens
                // the menu, as on a camera standing still.
                SpotTapDetector detector = Spot.TapDetector;
                bool onSpot = detector != null && PointerRay.Hits(detector.collider);
                EndGlide();
                if (onSpot)
                {
                    detector.Pressed = true;
                    detector.PressPosition = Input.mousePosition;
                }
            }
            if (!Gliding)
                OfferBuildSpot();
            PointAt(Spot.transform.position, ArrowDistance);
            break;
        case TutorialStep.OpenUpgradeMenu:
            PointAt(Spot.transform.position, ArrowDistance);
            break;
        case TutorialStep.ChooseGuard:
            PointThrough(ViewportPoint(TutorialArrows.GuardFrom, d), ViewportPoint(TutorialArrows.GuardTowards, d),
                         (int)UnitType.Archer);
            break;
        case TutorialStep.ChooseUpgrade:
            PointThrough(ViewportPoint(TutorialArrows.UpgradeFrom, d),
                         ViewportPoint(TutorialArrows.UpgradeTowards, d), BuildSpot.UpgradeItem);
            break;
        case TutorialStep.FirstWave:
        case TutorialStep.SecondWave:
            WatchWave();
            break;
        case TutorialStep.Finish:
            if (GoOnTapped())
            {
                PersistentGameState state = PersistentGameState.Instance;
                if (state != null && state.progress != null)
                {
                    state.progress.tutorialPending = false;
                    state.SaveProfile();
                }
                // The level being played is the one that follows: it starts
                // afresh through the loading screen, without the tutorial.
                // Without a state object the loading screen would have no
                // level to load; the level is loaded again directly.
                if (state != null)
                {
                    state.nextLevelName = Application.loadedLevelName;
                    Application.LoadLevelAsync(Scenes.Loading);
                }
                else
                    Application.LoadLevelAsync(Application.loadedLevelName);
                handedOver = true;
                EnterStep(TutorialStep.Leaving);
            }
            break;
        }
    }

    // A press that is the step's tap: not one the HUD takes (its buttons,
    // or any press while the game is paused, the pause menu's), which
    // does the HUD's thing alone.
    static bool GoOnTapped()
    {
        if (!Input.GetMouseButtonDown(0))
            return false;
        HudDisplay hud = HudDisplay.Instance;
        return hud == null || !hud.TakesPress(Input.mousePosition);
    }

    // The practice's last line, said once by the run the practice handed
    // over to (null when there is none to say).
    public static string TakeHandoverLine()
    {
        if (!handedOver)
            return null;
        handedOver = false;
        string[] lines = StepTexts();
        return (int)TutorialStep.Leaving < lines.Length ? lines[(int)TutorialStep.Leaving] : null;
    }

    // Whether the practice says what the HUD's hint of the key would: the
    // special's bar is the practice's to explain (its line on the special
    // names the bar and when to tap it, and once the practice is over a
    // tap on the bar begins the run instead), so the strip leaves its
    // charging and ready lines out, one message at a time.
    public static bool LineSays(DictKey hint)
    {
        if (hint != DictKey.SpecialCharging && hint != DictKey.SpecialReady)
            return false;
        Tutorial shown = (Tutorial)FindFirstObjectOfType(typeof(Tutorial));
        return shown != null && shown.enabled && shown.gameObject.active;
    }

    // A wave step ends once walkers were seen in play and none is left.
    void WatchWave()
    {
        SpotTapDetector detector = Spot.TapDetector;
        if (detector != null && detector.enabled)
            DisableSpotTaps();
        int walkers = HudDisplay.Instance != null ? HudDisplay.Instance.AliveCount : 0;
        // The second wave's late group is still to come while its first
        // walkers are all gone: the wave is over once the spawner has none
        // left to send.
        bool toCome = Step == TutorialStep.SecondWave && Spawner.UnitsLeft > 0;
        if (walkers != 0 || !SawWalkers || toCome)
        {
            if (walkers > 0)
                SawWalkers = true;
            return;
        }
        if (Step == TutorialStep.FirstWave)
        {
            EnterStep(TutorialStep.OpenUpgradeMenu);
            EnableSpotTaps();
            Spot.MenuOpened += OnSpotMenuOpened;
            Spot.SellDisabled = true;
        }
        else
        {
            Spot.SellDisabled = true;
            EnterStep(TutorialStep.Finish);
        }
    }

    public void OnSpotMenuOpened(object sender, EventArgs args)
    {
        Debug.Log(string.Format(CultureInfo.InvariantCulture, TutorialLog.MenuOpened, (int)Step));
        if (!ReferenceEquals(sender, Spot))
            return;
        if (Step != TutorialStep.OpenBuildMenu && Step != TutorialStep.OpenUpgradeMenu)
            return;
        Spot.MenuOpened -= OnSpotMenuOpened;
        Spot.MenuClosed += OnSpotMenuClosed;
        if (Step == TutorialStep.OpenBuildMenu)
        {
            Debug.Log(TutorialLog.BuildMenuOpen);
            EnterStep(TutorialStep.ChooseGuard);
        }
        else
            EnterStep(TutorialStep.ChooseUpgrade);
    }

    public void OnSpotMenuClosed(object sender, RadialCloseEventArgs args)
    {
        Debug.Log(string.Format(CultureInfo.InvariantCulture, TutorialLog.MenuClosed, args.Index, (int)Step));
        if (!ReferenceEquals(sender, Spot) || args.Index != BuildSpot.UpgradeItem)
            return;
        if (Step == TutorialStep.ChooseGuard)
        {
            Spawner.StartWaves();
            Spawner.WaveFinished += OnWaveFinished;
            Spot.MenuClosed -= OnSpotMenuClosed;
            DestroyArrow();
            EnterStep(TutorialStep.FirstWave);
            DisableSpotTaps();
        }
        else if (Step == TutorialStep.ChooseUpgrade)
        {
            Spawner.StartWaves();
            SawWalkers = false;
            Spot.MenuClosed -= OnSpotMenuClosed;
            Debug.Log(TutorialLog.SecondWave);
            DestroyArrow();
            EnterStep(TutorialStep.SecondWave);
            DisableSpotTaps();
        }
    }

    // The first wave is the only one the first guard faces: the spawner
    // stops once it is out.
    public void OnWaveFinished(object sender, WaveFinishedEventArgs args)
    {
        if (Step != TutorialStep.FirstWave)
            return;
        Spawner.StopWaves();
        Spawner.WaveFinished -= OnWaveFinished;
    }

    // The spot takes its tap once the camera stands at its stop.
    void OfferBuildSpot()
    {
        if (buildSpotOffered)
            return;
        buildSpotOffered = true;
        EnableSpotTaps();
    }

    void DestroyArrow()
    {
        if (Arrow != null)
            Destroy(Arrow);
        Arrow = null;
    }

    void EnableSpotTaps()
    {
        SetSpotTaps(true);
        Debug.Log(TutorialLog.TapsOn);
    }

    void DisableSpotTaps()
    {
        SetSpotTaps(false);
        Debug.Log(TutorialLog.TapsOff);
    }

    void SetSpotTaps(bool on)
    {
        SpotTapDetector detector = Spot.TapDetector;
        if (detector != null)
            detector.enabled = on;
    }

    // The arrow is made at its pose, not moved there after: made at the
    // origin its quad would lie above every drawn layer for a frame.
    void PlaceArrow(Vector3 position, Quaternion rotation)
    {
        if (Arrow == null)
        {
            Arrow = (GameObject)Instantiate(ArrowPrefab, position, rotation);
            return;
        }
        Arrow.transform.position = position;
        Arrow.transform.rotation = rotation;
    }

    // The arrow stands `distance` short of the target on the line from the
    // view's centre, pointing at it.
    public void PointAt(Vector3 target, float distance)
    {
        Camera camera = Camera.main;
        if (camera == null)
            return;
        Vector3 centre = camera.ViewportToWorldPoint(new Vector3(0.5f, 0.5f, ViewDepth()));
        Vector3 direction = (target - centre).normalized;
        PlaceArrow(target - direction * distance, Quaternion.LookRotation(direction, Vector3.forward));
    }

    // The spawn's arrow comes down onto the road where walkers come into
    // view: from the view's middle it would point along the road out of the
    // screen, at the road's end beyond it.
    void PointAtSpawn()
    {
        Vector3 target = SpawnTarget();
        Vector3 down = new Vector3(0f, -1f, 0f);
        PlaceArrow(target - down * ArrowDistance, Quaternion.LookRotation(down, Vector3.forward));
    }

    // Where the walkers come into view: the spawner itself when it stands
    // on the screen, else the point of the road's first stretch where it
    // crosses into the view (a margin in from its edge), so that the arrow
    // points at something the player sees.
    Vector3 SpawnTarget()
    {
        Vector3 spawn = Spawner.transform.position;
        Camera camera = Camera.main;
        if (camera == null || InView(camera, spawn))
            return spawn;
        PathNode node = Spawner.GetComponent<PathNode>();
        Vector3 from = spawn;
        PathNode previous = null;
        for (int hops = 0; node != null && hops < MaxRoadHops; ++hops)
        {
            PathNode next = NextNode(node, previous);
            if (next == null)
                break;
            Vector3 to = next.transform.position;
            if (InView(camera, to))
            {
                // Halve the stretch towards its first point in view.
                Vector3 outside = from, inside = to;
                for (int i = 0; i < 16; ++i)
                {
                    Vector3 middle = (outside + inside) / 2f;
                    if (InView(camera, middle))
                        inside = middle;
                    else
                        outside = middle;
                }
                return inside;
            }
            from = to;
            previous = node;
            node = next;
        }
        return spawn;
    }

    const int MaxRoadHops = 32;
    const float ViewMargin = 0.08f;

    static bool InView(Camera camera, Vector3 point)
    {
        Vector3 v = camera.WorldToViewportPoint(point);
        return v.z > 0f && v.x >= ViewMargin && v.x <= 1f - ViewMargin && v.y >= ViewMargin && v.y <= 1f - ViewMargin;
    }

    // The road's next node away from the one the walk came from.
    static PathNode NextNode(PathNode node, PathNode cameFrom)
    {
        if (node.Links == null)
            return null;
        foreach (PathNode link in node.Links)
        {
            if (link != null && link != cameFrom)
                return link;
        }
        return null;
    }

    // A viewport point of the constants' (x, y) at depth d.
    static Vector3 ViewportPoint(float[] xy, float d)
    {
        return new Vector3(xy[0], xy[1], d);
    }

    // As PointBetween, moved across its way onto the line through the open
    // menu's slot: the camera frames the menu's ring, so the slot stands
    // where the ring's place on the screen put it.
    void PointThrough(Vector3 a, Vector3 b, int slot)
    {
        RadialMenu menu = Spot.Menu;
        Camera camera = Camera.main;
        GameObject item = menu != null && menu.ItemObjects != null && slot < menu.ItemObjects.Length
                              ? menu.ItemObjects[slot]
                              : null;
        if (camera == null || item == null)
        {
            PointBetween(a, b);
            return;
        }
        Vector3 from = camera.ViewportToWorldPoint(a);
        Vector3 direction = (camera.ViewportToWorldPoint(b) - from).normalized;
        Vector3 target = item.transform.position;
        target.z = from.z;
        // The arrow's quad stands ahead of its root (its middle ArrowMiddle
        // along, half ArrowHalf long): it stops where the quad stands clear
        // of the ring's disc, which the player must see whole.
        float lead = Vector3.Dot(target - from, direction);
        Vector3 centre = menu.transform.position;
        centre.z = from.z;
        float clear = menu.RingRadius + ArrowHalf + SlotArrowGap;
        for (int step = 0; step < MaxLeadSteps && (target - direction * (lead - ArrowMiddle) - centre).magnitude < clear; ++step)
            lead += 1f;
        PlaceArrow(target - direction * lead, Quaternion.LookRotation(direction, Vector3.forward));
    }

    // The arrow prefab's quad: its middle 46 units ahead of the root, 16 long.
    const float ArrowMiddle = 46f;
    const float ArrowHalf = 8f;
    const int MaxLeadSteps = 400;

    const float SlotArrowGap = 4f;

    // The arrow stands at viewport point a, pointing towards b.
    public void PointBetween(Vector3 a, Vector3 b)
    {
        Camera camera = Camera.main;
        if (camera == null)
            return;
        Vector3 from = camera.ViewportToWorldPoint(a);
        Vector3 to = camera.ViewportToWorldPoint(b);
        PlaceArrow(from, Quaternion.LookRotation((to - from).normalized, Vector3.forward));
    }

    void StartGlide()
    {
        StartCoroutine(GlideCamera(CameraStops[Stop], CameraMoveTime));
    }

    // The glide's end at once: the rig at its stop and the camera held in
    // the field there, as the glide's last frame leaves them.
    void EndGlide()
    {
        if (!Gliding)
            return;
        // The glide is the tutorial's only coroutine.
        StopAllCoroutines();
        Transform rig = Rig();
        if (rig != null)
            rig.position = glideTarget;
        Arrive();
    }

    void Arrive()
    {
        Gliding = false;
        CameraFraming.HoldInField();
        if (Step == TutorialStep.OpenBuildMenu)
            OfferBuildSpot();
        Debug.Log(string.Format(CultureInfo.InvariantCulture, TutorialLog.GlideDone, Stop));
    }

    // Each frame of the glide is drawn with the camera held in the field,
    // so the view comes to rest where the glide ends, with no step after.
    public IEnumerator GlideCamera(Vector3 target, float seconds)
    {
        Transform rig = Rig();
        if (rig == null)
            yield break;
        Vector3 start = rig.position;
        float t = 0f;
        Gliding = true;
        glideTarget = target;
        while (Vector3.Distance(rig.position, target) > GlideArrival && t < 1f)
        {
            rig.position = Vector3.Lerp(start, target, t);
            CameraFraming.HoldInField();
            t += Time.deltaTime / seconds;
            yield return null;
        }
        rig.position = target;
        Arrive();
    }

    // The 960 x 640 layout scaled to the screen.
    public static Matrix4x4 LayoutMatrix()
    {
        return Matrix4x4.TRS(Vector3.zero, Quaternion.identity,
                             new Vector3(Screen.width / VirtualWidth, Screen.height / VirtualHeight, 1f));
    }

    // The box's rectangle on the screen in the pointer's pixels (y up),
    // through the layout matrix.
    public Rect ScreenBoxRect()
    {
        Matrix4x4 layout = LayoutMatrix();
        Vector3 topLeft = layout.MultiplyPoint(new Vector3(BoxRect.xMin, BoxRect.yMin, 0f));
        Vector3 bottomRight = layout.MultiplyPoint(new Vector3(BoxRect.xMax, BoxRect.yMax, 0f));
        return new Rect(topLeft.x, Screen.height - bottomRight.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    }

    void OnDisable()
    {
        RadialMenu.ClearPassiveRect(this);
    }

    void OnGUI()
    {
        int line = (int)Step;
        // Leaving shows nothing: its line is the next run's to say. While
        // the HUD's strip says something (the special released, the game
        // paused) or the pause menu is open over the level, the box gives
        // way to it: one message at a time, and no text under the menu.
        HudDisplay hud = HudDisplay.Instance;
        if (Texts == null || line < 0 || line >= Texts.Length || Step == TutorialStep.Leaving ||
            (hud != null && (hud.HintShown || hud.pauseMenuOpen)))
        {
            RadialMenu.ClearPassiveRect(this);
            return;
        }
        // A deliberate rule beyond the tutorial's box itself: the open menu's
        // sectors have no outer edge, so a tap on the box (step 6 reads "tap
        // the upgrade") would choose whatever lies behind it. The menu leaves
        // presses that begin on the box alone.
        RadialMenu.SetPassiveRect(this, ScreenBoxRect());
        // Beneath the other scripts' GUI.
        GUI.depth = BoxDepth;
        GUI.matrix = LayoutMatrix();
        if (BoxStyle != null && !string.IsNullOrEmpty(BoxStyle.name))
            GUI.Box(BoxRect, Texts[line], BoxStyle);
        else
            GUI.Box(BoxRect, Texts[line]);
    }
}
