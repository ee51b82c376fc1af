using System;
using System.Collections.Generic;
using System.Globalization;
using NivexEngine;

// A place a guard stands. A tap opens a radial menu: on an empty spot one
// guard per unit type to buy, on an occupied one selling and upgrading (or
// selling and releasing the guard's special ability). The spot feeds its
// guard the walkers inside its trigger area and shows the guard's base,
// level marker, a bar above it, a range ring while a menu is open, and the
// charge bar of a guard with a special ability.
public class BuildSpot : MonoBehaviour
{
    public const int PlaceBuy = 0;
    public const int PlaceUpgrade = 1;
    public const int PlaceRestore = 2;
    // BasePrefabs' entry for an empty spot.
    public const int EmptyBase = 6;
    public const int SellItem = 0;
    public const int UpgradeItem = 1;
    const float SpotBarHeight = 15f;
    const float ChargeBarHeight = 2f;

    public GameObject BuildMenuPrefab;
    public GameObject UpgradeMenuPrefab;
    public GameObject SpecialMenuPrefab;
    public GameObject[] BasePrefabs;
    public GameObject[] LevelMarkerPrefabs;
    public GameObject MarkerAnchor;
    public GameObject ChargeBarPrefab;
    public GameObject SpotBarPrefab;
    public GameObject RangeIndicatorPrefab;
    public Unit Guard;
    private PathNode node;
    public ChargeBar ChargeBar;
    public List<Unit> Walkers = new List<Unit>();
    public UnitBar SpotBar;
    public RadialMenu Menu;
    public GameObject RangeIndicator;
    public GameObject LevelMarker;
    public GameObject BaseDecoration;
    public PathPosition[] AreaEnds;
    public event EventHandler MenuOpened;
    public event EventHandler<RadialCloseEventArgs> MenuClosed;
    public UnitType SavedType;
    public int SavedLevel = -1;
    public bool SavedCounted;
    public bool SellDisabled;
    // Kept private behind AreaRadius, which moves the trigger with it, yet
    // set in the content: an empty spot's trigger takes it when loaded.
    [SerializeField]
    private float areaRadius;
    public bool Counted;

    static Predicate<Unit> isNullOrDeadPredicate;

    // Set when the spot lacks a prefab its menus need: it then opens no
    // menu, rather than failing half way through one.
    bool inert;
    bool noHudLogged;
    bool stateLoadPending;

    public PathNode Node
    {
        get
        {
            if (node == null)
                node = GetComponent<PathNode>();
            return node;
        }
    }

    public float AreaRadius
    {
        get { return areaRadius; }
        set
        {
            areaRadius = value;
            SphereCollider area = collider as SphereCollider;
            if (area != null)
                area.radius = value;
        }
    }

    public int WalkerCount
    {
        get { return Walkers.Count; }
    }

    GuardController GuardControl
    {
        get { return Guard != null ? Guard.Controller as GuardController : null; }
    }

    // The detector on the Tap child; the tutorial switches the same one.
    public SpotTapDetector TapDetector
    {
        get
        {
            Transform tap = transform.Find(Children.Tap);
            return tap != null ? tap.GetComponent<SpotTapDetector>() : null;
        }
    }

    // Start ----------------------------------------------------------------------

    void Awake()
    {
        MarkerAnchor = ChildObject(Children.Anchor);
        BaseDecoration = ChildObject(Children.Base);
        string missing = MissingPrefab();
        if (missing != null)
        {
            inert = true;
            Debug.LogError(string.Format(SpotLog.MissingPrefab, name, missing));
        }
        SceneSaveManager manager = SceneSaveManager.Instance;
        if (manager != null)
            manager.RunWhenStarted(OnStateLoaded);
        else
            stateLoadPending = true;
    }

    GameObject ChildObject(string childName)
    {
        Transform child = transform.Find(childName);
        return child != null ? child.gameObject : null;
    }

    string MissingPrefab()
    {
        if (BuildMenuPrefab == null) return "BuildMenuPrefab";
        if (UpgradeMenuPrefab == null) return "UpgradeMenuPrefab";
        if (SpecialMenuPrefab == null) return "SpecialMenuPrefab";
        if (BasePrefabs == null || BasePrefabs.Length <= EmptyBase || Array.IndexOf(BasePrefabs, null) >= 0)
            return "BasePrefabs";
        if (LevelMarkerPrefabs == null || Array.IndexOf(LevelMarkerPrefabs, null) >= 0)
            return "LevelMarkerPrefabs";
        if (ChargeBarPrefab == null) return "ChargeBarPrefab";
        if (SpotBarPrefab == null) return "SpotBarPrefab";
        if (RangeIndicatorPrefab == null) return "RangeIndicatorPrefab";
        return null;
    }

    void Start()
    {
        if (stateLoadPending)
        {
            stateLoadPending = false;
            OnStateLoaded();
        }
        if (SpotBarPrefab == null)
            return;
        GameObject bar = (GameObject)Instantiate(SpotBarPrefab);
        bar.transform.parent = transform;
        bar.transform.localPosition = new Vector3(0f, SpotBarHeight, 0f);
        SpotBar = bar.GetComponent<UnitBar>();
        if (SpotBar != null)
        {
            SpotBar.SetFraction(1f);
            SpotBar.SetLook(UnitBar.UpgradeLook);
            SpotBar.SetShown(true);
        }
        bar.transform.localScale = new Vector3(10f, 2f, 1f);
    }

    // The saved scene state is in place: a saved guard comes back, free.
    public void OnStateLoaded()
    {
        AreaRadius = areaRadius;
        node = GetComponent<PathNode>();
        if (SavedLevel != -1)
        {
            GameObject prefab = SavedPrefab();
            if (prefab == null)
                Debug.LogError(string.Format(SpotLog.BadSavedGuard, name, (int)SavedType, SavedLevel));
            else
            {
                Debug.Log(string.Format(SpotLog.Restoring, name, SavedType, SavedLevel));
                PlaceGuard(prefab, PlaceRestore);
            }
        }
        Counted = SavedCounted;
    }

    GameObject SavedPrefab()
    {
        if ((int)SavedType < 0 || (int)SavedType >= UnitCatalogue.TypeCount || SavedLevel < 0)
            return null;
        UnitCatalogue catalogue = UnitCatalogue.Instance;
        return catalogue != null ? catalogue.GetPrefab(SavedType, SavedLevel) : null;
    }

    // An empty spot saves no guard: one sold since the last save must not
    // come back free.
    public void PrepareSave()
    {
        if (Guard == null)
            SavedLevel = -1;
        else
        {
            SavedType = Guard.Type;
            SavedLevel = Guard.Level;
        }
        SavedCounted = Counted;
    }

    void OnDestroy()
    {
        if (SpotBar != null)
            Destroy(SpotBar.gameObject);
    }

    // Menus ----------------------------------------------------------------------

    public void OpenMenu()
    {
        if (Time.timeScale == 0f)
            return;
        GuardController control = GuardControl;
        if (control != null && control.State == UnitController.Upgrading)
            return;
        HudDisplay hud = HudDisplay.Instance;
        if (hud == null)
        {
            if (!noHudLogged)
                Debug.LogError(string.Format(SpotLog.NoHud, name));
            noHudLogged = true;
            return;
        }
        if (!hud.gameLogicFlag && control != null && control.State == UnitController.Recovering)
            return;
        if (RadialMenu.IsOpen || inert)
            return;

        SendMessage(Messages.PlaySound, SoundCue.Button, MessageOptions.DontRequireReceiver);
        SetTapsEnabled(false);

        bool[] enabled;
        bool[] alternate;
        if (Guard == null)
        {
            if (Menu == null)
                Menu = OpenMenuFrom(BuildMenuPrefab);
            int count = Menu.ItemPrefabs != null ? Menu.ItemPrefabs.Length : 0;
            enabled = new bool[count];
            alternate = new bool[count];
            UnitCatalogue catalogue = UnitCatalogue.Instance;
            for (int i = 0; i < count && catalogue != null; ++i)
            {
                if (!catalogue.IsAvailable((UnitType)i))
                    continue;
                enabled[i] = true;
                alternate[i] = hud.money < catalogue.GetBaseUnit((UnitType)i).Cost;
            }
        }
        else
        {
            if (Guard.CombatKind == Unit.Ranged)
            {
                RangeIndicator = (GameObject)Instantiate(RangeIndicatorPrefab, transform.position, Quaternion.identity);
                RangeIndicator.transform.localScale = Vector3.one * Guard.GuardRadius;
            }
            if (Guard.HasSpecial)
            {
                Menu = OpenMenuFrom(SpecialMenuPrefab);
                enabled = new bool[] { true, ChargeBar != null && ChargeBar.State == ChargeBar.Usable };
                if (ChargeBar != null)
                {
                    ChargeBar.Full += OnChargeBarFull;
                    ChargeBar.SetState(ChargeBar.Hidden);
                }
                alternate = new bool[] { false, false };
            }
            else
            {
                Menu = OpenMenuFrom(UpgradeMenuPrefab);
                bool upgradable = Guard.IsUpgradable();
                enabled = new bool[] { !SellDisabled, upgradable };
                alternate = new bool[] { false, upgradable && hud.money < Guard.GetUpgradeCost() };
                // A cost, as the selection shows it: negative.
                hud.ShowCost(-Guard.GetUpgradeCost());
            }
        }
        Menu.SetItemsEnabled(enabled);
        Menu.SetItemsAlternate(alternate);
        Menu.DragMode = hud.option4Copy;
        CameraFraming.Frozen = true;
        // The ring stands on its spot: the camera moves to show all of it.
        CameraFraming.FrameRing(Menu.transform.position, Menu.RingRadius);
        Menu.Closed += OnMenuClosedByPlayer;
        Menu.SelectionChanged += OnMenuSelection;
        Menu.ItemArmed += OnSellArmed;
        Menu.Owner = this;
        ShowSlotFigures(hud);
        Debug.Log(string.Format(SpotLog.MenuOpened, name, PrefabName(Menu.transform.root.name)));
        OnMenuOpened();
    }

    // Menus open where their prefab places them.
    static RadialMenu OpenMenuFrom(GameObject prefab)
    {
        GameObject opened = (GameObject)Instantiate(prefab);
        return opened.GetComponentInHierarchy<RadialMenu>();
    }

    void SetTapsEnabled(bool on)
    {
        SpotTapDetector detector = TapDetector;
        if (detector != null)
            detector.enabled = on;
    }

    void OnMenuSelection(object sender, RadialCloseEventArgs args)
    {
        SendMessage(Messages.PlaySound, SoundCue.Highlight, MessageOptions.DontRequireReceiver);
        if (args.Index < 0)
        {
            if (RangeIndicator != null)
            {
                if (Guard == null)
                    Destroy(RangeIndicator);
                else
                    RangeIndicator.transform.localScale = Vector3.one * AreaRadius;
            }
        }
        else
        {
            Unit preview = PreviewUnit(args.Index);
            if (preview != null && preview.CombatKind == Unit.Ranged)
            {
                if (RangeIndicator == null)
                {
                    RangeIndicator = (GameObject)Instantiate(RangeIndicatorPrefab, transform.position, Quaternion.identity);
                    RangeIndicator.transform.parent = transform;
                }
                RangeIndicator.transform.localScale = Vector3.one * preview.GuardRadius;
            }
            else if (RangeIndicator != null)
                RangeIndicator.transform.localScale = Vector3.one * AreaRadius;
        }
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null && hud.option4Copy)
            hud.ShowCost(SelectionPrice(args.Index));
    }

    // The unit an item would bring: the type's first level on an empty spot,
    // the next level for an upgrade.
    Unit PreviewUnit(int index)
    {
        GameObject prefab = null;
        if (Guard == null)
        {
            UnitCatalogue catalogue = UnitCatalogue.Instance;
            prefab = catalogue != null ? catalogue.GetPrefab((UnitType)index, 0) : null;
        }
        else if (!Guard.HasSpecial && index == UpgradeItem)
            prefab = Guard.GetNextLevelPrefab();
        return prefab != null ? prefab.GetComponent<Unit>() : null;
    }

    // What choosing the item does to the money: negative a cost, positive
    // what selling pays; 0 for nothing highlighted.
    public float SelectionPrice(int index)
    {
        if (index < 0)
            return 0f;
        if (Guard == null)
        {
            Unit preview = PreviewUnit(index);
            return preview != null ? -preview.Cost : 0f;
        }
        if (!Guard.HasSpecial && index == UpgradeItem)
            return -Guard.GetUpgradeCost();
        if (index == SellItem)
        {
            HudDisplay hud = HudDisplay.Instance;
            return Refund(Guard.Cost, hud != null ? hud.refundRatio : 0f);
        }
        return 0f;
    }

    // A spot's menu says on its slots what each choice pays or costs before
    // it is made: each guard's price on its build slot's face, the refund
    // on the sell slot, the upgrade's price on the upgrade slot (the
    // special's slot costs nothing; a slot switched off offers nothing).
    void ShowSlotFigures(HudDisplay hud)
    {
        if (Menu == null)
            return;
        Vector2 point;
        if (Guard == null)
        {
            UnitCatalogue catalogue = UnitCatalogue.Instance;
            for (int i = 0; i < Menu.ItemEnabled.Length && catalogue != null; ++i)
            {
                if (Menu.ItemEnabled[i] && FacePoint(i, null, out point))
                    hud.ShowBuildPrice(i, point, catalogue.GetBaseUnit((UnitType)i).Cost);
            }
            return;
        }
        if (Menu.ItemEnabled[SellItem] && SlotPoint(SellItem, hud.refundShadow, out point))
            hud.ShowRefund(point, (int)SelectionPrice(SellItem));
        if (!Guard.HasSpecial && Guard.IsUpgradable() && SlotPoint(UpgradeItem, hud.priceShadow, out point))
            hud.ShowUpgradePrice(point, Guard.GetUpgradeCost());
    }

    // Hung from the slot's foot, clear of its face (the armed slot's tick
    // and all): the text and its shadow (offset by a few pixels) together
    // centred under it.
    bool SlotPoint(int index, GUIText shadowText, out Vector2 point)
    {
        return ItemPoint(index, SlotFigureDrop, shadowText, out point);
    }

    // In the lower half of the slot's face, under the guard's glyph (the
    // icon keeps that part clear for it).
    bool FacePoint(int index, GUIText shadowText, out Vector2 point)
    {
        return ItemPoint(index, FacePriceDrop, shadowText, out point);
    }

    // The text and its shadow together centred the drop below the slot's middle.
    bool ItemPoint(int index, float drop, GUIText shadowText, out Vector2 point)
    {
        point = Vector2.zero;
        Camera view = Camera.main;
        GameObject item = Menu.ItemObjects != null && index < Menu.ItemObjects.Length ? Menu.ItemObjects[index] : null;
        if (view == null || item == null)
            return false;
        Vector3 at = view.WorldToViewportPoint(item.transform.position + Vector3.down * drop);
        Vector2 shadow = shadowText != null ? shadowText.pixelOffset : Vector2.zero;
        point = new Vector2(at.x - shadow.x / 2f / Screen.width, at.y - shadow.y / 2f / Screen.height);
        return true;
    }

    // How far below a slot's middle its figure hangs, in world units: the
    // slot's half (it is 25 across) and a little room.
    const float SlotFigureDrop = 13.5f;
    // Where a build slot's price stands: the middle of the icon's lower
    // part, 8 of its 64 texels below the slot's middle (its glyph stands
    // above the middle).
    const float FacePriceDrop = 25f * 8f / 64f;

    // The sell item's first choice: its refund stays, now under the tick
    // that asks for the second.
    void OnSellArmed(object sender, RadialCloseEventArgs args)
    {
        HudDisplay hud = HudDisplay.Instance;
        Vector2 point;
        if (hud != null && Guard != null && Menu != null && SlotPoint(args.Index, hud.refundShadow, out point))
            hud.ShowRefund(point, (int)SelectionPrice(SellItem));
    }

    void OnMenuClosedByPlayer(object sender, RadialCloseEventArgs args)
    {
        SetTapsEnabled(true);
        HudDisplay shown = HudDisplay.Instance;
        if (shown != null)
            shown.HideRefund();
        OnMenuClosed(args);
        CameraFraming.Frozen = false;
        CameraFraming.EndRing();
        if (Guard == null)
        {
            if (args.Index < 0)
                return;
            UnitCatalogue catalogue = UnitCatalogue.Instance;
            GameObject prefab = catalogue != null ? catalogue.GetPrefab((UnitType)args.Index, 0) : null;
            if (prefab != null)
                PlaceGuard(prefab, PlaceBuy);
        }
        else if (!Guard.HasSpecial)
        {
            if (args.Index == SellItem)
            {
                SendMessage(Messages.PlaySound, SoundCue.Sell, MessageOptions.DontRequireReceiver);
                Sell();
            }
            else if (args.Index == UpgradeItem)
            {
                SendMessage(Messages.PlaySound, SoundCue.Upgrade, MessageOptions.DontRequireReceiver);
                Upgrade();
            }
        }
        else if (args.Index == SellItem)
            Sell();
        else if (args.Index == UpgradeItem && ChargeBar != null)
            ChargeBar.Activate();

        if (ChargeBar != null)
        {
            GuardController control = GuardControl;
            bool ready = control != null && control.SpecialReady;
            if (!ready && (control == null || control.State != UnitController.Recovering))
                ChargeBar.SetState(ChargeBar.Charging);
            else if (ready)
                ChargeBar.SetState(ChargeBar.InUse);
            ChargeBar.Full -= OnChargeBarFull;
        }
        if (RangeIndicator != null)
            Destroy(RangeIndicator);
        RangeIndicator = null;
        HudDisplay hud = HudDisplay.Instance;
        if (hud != null)
            hud.ShowCost(0f);
    }

    void OnChargeBarFull(object sender, EventArgs args)
    {
        if (Menu != null)
            Menu.SetItemEnabled(UpgradeItem, true);
    }

    public virtual void OnMenuOpened()
    {
        EventHandler handler = MenuOpened;
        if (handler != null)
            handler(this, null);
    }

    public virtual void OnMenuClosed(RadialCloseEventArgs args)
    {
        EventHandler<RadialCloseEventArgs> handler = MenuClosed;
        if (handler != null)
            handler(this, args);
    }

    // Guards ---------------------------------------------------------------------

    // What selling a guard of this cost pays, truncated; worked out in single
    // precision, as the price table was balanced (10 x 0.7 pays 7, not 6).
    public static int Refund(int cost, float ratio)
    {
        return (int)(float)(cost * ratio);
    }

    public void PlaceGuard(GameObject prefab, int mode)
    {
        HudDisplay hud = HudDisplay.Instance;
        PathNode own = Node;
        bool positioned = own != null;
        PathPosition at = positioned ? own.Position : default(PathPosition);
        int price = 0;
        Unit prefabUnit = prefab.GetComponent<Unit>();
        if (mode == PlaceBuy && prefabUnit != null)
        {
            price = prefabUnit.Cost;
            prefabUnit.Level = 0;
        }
        else if (mode == PlaceUpgrade && Guard != null && Guard.Follower != null)
        {
            at = Guard.Follower.CurrentPosition;
            positioned = true;
        }
        int money = hud != null ? hud.money : 0;
        if (money < price)
            return;
        // A restored guard was counted in the saved tally already.
        if (!Counted && mode != PlaceRestore)
        {
            Counted = true;
            LevelRun run = LevelRun.Instance;
            if (run != null)
                run.unitTally += 1;
        }

        GameObject placed = (GameObject)Instantiate(prefab);
        GuardUnit guard = placed.GetComponent<GuardUnit>();
        Guard = guard;
        if (guard == null)
        {
            Debug.LogError(string.Format(SpotLog.NoGuardUnit, prefab.name, name));
            return;
        }
        guard.Spot = this;
        PathFollower follower = placed.GetComponent<PathFollower>();
        if (follower == null)
            Debug.LogError(string.Format(SpotLog.NoFollower, prefab.name));
        else if (positioned)
            follower.SetPosition(at);
        AreaRadius = guard.GuardRadius;
        ApplyBoughtUpgrades(guard);
        if (hud != null)
            hud.AddMoney(-price, -1);
        if (mode == PlaceUpgrade)
            Debug.Log(string.Format(CultureInfo.InvariantCulture, LogLines.GuardUpgraded, prefab.name, name,
                                    hud != null ? hud.money : 0));
        else
            Debug.Log(string.Format(CultureInfo.InvariantCulture, LogLines.GuardPlaced, prefab.name, name, money,
                                    hud != null ? hud.money : 0));
        if (guard.HasSpecial)
            CreateChargeBar();
        if (mode == PlaceBuy)
            SetBaseDecoration(guard.Type);
        AreaEnds = PatrolEnds(guard.PatrolDistance);
        placed.SendMessage(Messages.PlaySound, SoundCue.Place, MessageOptions.DontRequireReceiver);
    }

    // The profile's bought upgrades: health, then armour, then damage.
    static void ApplyBoughtUpgrades(Unit guard)
    {
        PersistentGameState state = PersistentGameState.Instance;
        if (state == null || state.progress == null)
            return;
        guard.MaxHealth += guard.MaxHealth * UpgradeFactor(state, UpgradeId.Health);
        guard.Armour += guard.Armour * UpgradeFactor(state, UpgradeId.Armour);
        guard.Damage += guard.Damage * UpgradeFactor(state, UpgradeId.Damage);
    }

    static float UpgradeFactor(PersistentGameState state, UpgradeId upgrade)
    {
        int kind = (int)upgrade;
        float[] steps = state.upgradeSteps;
        int[] levels = state.progress.upgradeLevels;
        if (steps == null || levels == null || kind >= steps.Length || kind >= levels.Length)
            return 0f;
        return steps[kind] * levels[kind];
    }

    // The ends of the stretch the guard patrols: along each of the spot
    // node's two links.
    PathPosition[] PatrolEnds(float distance)
    {
        PathNode own = Node;
        PathGraph graph = PathGraph.Instance;
        if (own == null || graph == null || own.Links == null || own.Links.Length < 2)
        {
            Debug.LogError(string.Format(SpotLog.NoTwoLinks, name));
            PathPosition here = own != null ? own.Position : default(PathPosition);
            return new PathPosition[] { here, here };
        }
        return new PathPosition[] { graph.Walk(own, own.Links[0], distance), graph.Walk(own, own.Links[1], distance) };
    }

    public void Upgrade()
    {
        if (Guard == null || !Guard.CanUpgrade())
        {
            Debug.Log(string.Format(SpotLog.CannotUpgrade, name));
            return;
        }
        HudDisplay.Instance.AddMoney(-Guard.GetUpgradeCost(), -1);
        GuardController control = GuardControl;
        if (control != null)
            control.BeginUpgrade();
    }

    // The guard's upgrade time is over: its next level takes the spot, with
    // the marker of that level.
    public void FinishUpgrade()
    {
        if (Guard == null)
            return;
        GameObject next = Guard.GetNextLevelPrefab();
        if (next == null)
            return;
        PlaceGuard(next, PlaceUpgrade);
        if (LevelMarker != null)
            Destroy(LevelMarker);
        LevelMarker = null;
        int marker = Guard.Level - 1;
        if (LevelMarkerPrefabs == null || marker < 0 || marker >= LevelMarkerPrefabs.Length || LevelMarkerPrefabs[marker] == null)
            return;
        Vector3 at = MarkerAnchor != null ? MarkerAnchor.transform.position : transform.position;
        LevelMarker = (GameObject)Instantiate(LevelMarkerPrefabs[marker], at, Quaternion.identity);
        if (BaseDecoration != null)
            LevelMarker.transform.parent = BaseDecoration.transform;
    }

    public void Sell()
    {
        if (Guard == null)
            return;
        GuardController control = GuardControl;
        if (control != null && control.IsEngaged())
            control.StopFighting();
        HudDisplay hud = HudDisplay.Instance;
        int before = hud != null ? hud.money : 0;
        if (hud != null)
            hud.AddMoney(Refund(Guard.Cost, hud.refundRatio), -1);
        Debug.Log(string.Format(CultureInfo.InvariantCulture, LogLines.GuardSold, PrefabName(Guard.name), name, before,
                                hud != null ? hud.money : 0));
        Destroy(Guard.gameObject);
        Guard = null;
        if (ChargeBar != null)
            Destroy(ChargeBar.gameObject);
        ChargeBar = null;
        if (LevelMarker != null)
            Destroy(LevelMarker);
        LevelMarker = null;
        Vector3 at = BaseDecoration != null ? BaseDecoration.transform.position : transform.position;
        if (BaseDecoration != null)
            Destroy(BaseDecoration);
        BaseDecoration = null;
        if (BasePrefabs == null || BasePrefabs.Length <= EmptyBase || BasePrefabs[EmptyBase] == null)
            return;
        BaseDecoration = (GameObject)Instantiate(BasePrefabs[EmptyBase], at, Quaternion.identity);
        BaseDecoration.transform.parent = transform;
    }

    // An instance's name without the suffix its instantiation gave it, as
    // the placing line names the prefab.
    static string PrefabName(string instance)
    {
        return instance.EndsWith(Names.CloneSuffix, StringComparison.Ordinal)
                   ? instance.Substring(0, instance.Length - Names.CloneSuffix.Length)
                   : instance;
    }

    public void SetBaseDecoration(UnitType type)
    {
        Vector3 at = BaseDecoration != null ? BaseDecoration.transform.position : transform.position;
        if (BaseDecoration != null)
            Destroy(BaseDecoration);
        BaseDecoration = null;
        int index = (int)type;
        if (BasePrefabs == null || index < 0 || index >= BasePrefabs.Length || BasePrefabs[index] == null)
            return;
        BaseDecoration = (GameObject)Instantiate(BasePrefabs[index], at, Quaternion.identity);
        BaseDecoration.transform.parent = transform;
        Transform anchor = BaseDecoration.transform.childCount > 0 ? BaseDecoration.transform.GetChild(0) : null;
        MarkerAnchor = anchor != null ? anchor.gameObject : null;
    }

    public void CreateChargeBar()
    {
        if (ChargeBarPrefab == null)
            return;
        GameObject bar = (GameObject)Instantiate(ChargeBarPrefab);
        ChargeBar = bar.GetComponent<ChargeBar>();
        bar.transform.parent = transform;
        bar.transform.localPosition = new Vector3(0f, ChargeBarHeight, 0f);
        if (ChargeBar != null)
            ChargeBar.Guard = Guard as GuardUnit;
    }

    public void ShowRange()
    {
        if (RangeIndicator != null || RangeIndicatorPrefab == null)
            return;
        RangeIndicator = (GameObject)Instantiate(RangeIndicatorPrefab, transform.position, Quaternion.identity);
        RangeIndicator.transform.parent = transform;
        RangeIndicator.transform.localScale = Vector3.one * AreaRadius;
    }

    public void HideRange()
    {
        if (RangeIndicator != null)
            Destroy(RangeIndicator);
        RangeIndicator = null;
    }

    public void SetSpotBarFraction(float fraction)
    {
        if (SpotBar != null)
            SpotBar.SetFraction(fraction);
    }

    public void ResetChargeBar()
    {
        if (ChargeBar != null)
            ChargeBar.SetState(ChargeBar.Hidden);
    }

    public bool HasKindTwoWalker()
    {
        foreach (Unit walker in Walkers)
        {
            if (walker != null && walker.CombatKind == Unit.Flying)
                return true;
        }
        return false;
    }

    // The area ---------------------------------------------------------------------

    static Unit WalkerOf(Collider other)
    {
        if (other == null || other.gameObject.tag != Tags.Walker)
            return null;
        return other.GetComponent<Unit>();
    }

    void OnTriggerEnter(Collider other)
    {
        Unit walker = WalkerOf(other);
        if (walker != null)
            Walkers.Add(walker);
    }

    void OnTriggerExit(Collider other)
    {
        Unit walker = WalkerOf(other);
        if (walker == null)
            return;
        Walkers.Remove(walker);
        GuardController control = GuardControl;
        if (Guard != null && Guard.Target == walker && control != null)
            control.StopFighting();
    }

    void Update()
    {
        if (Guard == null || Guard.IsBusy())
            return;
        DropGoneWalkers(Walkers);
        GuardController control = GuardControl;
        if (Walkers.Count > 0 && control != null)
            control.AcquireTarget(Walkers);
    }

    public static void DropGoneWalkers(List<Unit> walkers)
    {
        if (isNullOrDeadPredicate == null)
            isNullOrDeadPredicate = unit => unit == null || unit.IsDead;
        walkers.RemoveAll(isNullOrDeadPredicate);
    }

    void OnDrawGizmos()
    {
        if (AreaEnds == null)
            return;
        Gizmos.color = new Color(1f, 0.921569f, 0.0156863f, 1f);
        foreach (PathPosition end in AreaEnds)
            Gizmos.DrawSphere(end.Position, 0.3f);
    }
}
