using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;

// A ring of items around the menu's own position, opened by a build spot.
// The pointer is mapped onto the menu through ViewCamera; the item under it
// is highlighted, and lifting the finger (drag mode) or tapping an item (tap
// mode) chooses it. Item i covers the angles from i to i + 1 sectors,
// clockwise from up, and sits in the middle of them. The menu reports the
// highlighted item through SelectionChanged and the choice through Closed,
// then removes its whole instance (the object above it).
public class RadialMenu : MonoBehaviour
{
    // How far, in pixels, the pointer must move from where the menu opened
    // before a drag can highlight or choose anything.
    const float MoveThreshold = 10f;

    public Camera ViewCamera;
    public GameObject[] ItemPrefabs = new GameObject[0];
    public GameObject DisabledItemPrefab;
    public GameObject BackdropPrefab;
    public GameObject HighlightPrefab;
    public GameObject[] AlternateItemPrefabs = new GameObject[0];
    public bool[] ItemEnabled;
    public MonoBehaviour Owner;
    public GameObject Highlight;
    public GameObject[] ItemObjects;
    public bool[] ItemAlternate;
    public bool DragMode = true;
    public float ItemRadius = 1f;
    public float HighlightRadius = 2f;
    public float DeadZone = 0.5f;
    public bool RequireMove = true;
    public bool Moved;
    public Vector2 OpenPosition;
    public float SectorAngle;
    public int Selected = -1;
    public int Reported = -1;
    // The item that asks twice (-1: none): its first choice arms it, shown
    // by ArmedItemPrefab, and only a second choice of it, in this menu,
    // closes the menu with it. The menu's close disarms it with the menu.
    public int ConfirmItem = -1;
    public GameObject ArmedItemPrefab;
    public bool Armed;

    public static bool IsOpen;
    public static RadialMenu Current;
    // How far from the centre a release still chooses, in world units: half
    // as far again as the backdrop's rim, for a finger that overshoots an
    // item (0 without a backdrop: every direction chooses). A release out
    // on the map beyond it chooses nothing and closes the menu: the tap a
    // player makes to dismiss a menu opened by mistake must not buy or
    // sell whatever lies in its direction.
    const float RimOvershoot = 1.5f;
    float outerRadius;

    public float OuterRadius
    {
        get { return outerRadius; }
    }

    // How far the ring's drawn pieces reach from its centre, in world
    // units: the backdrop's rim, or the items' outer edges.
    public float RingRadius
    {
        get { return Mathf.Max(outerRadius / RimOvershoot, ItemRadius + itemHalf); }
    }
    float itemHalf;

    // Screen rectangles (pointer pixels, y up) whose presses belong to
    // something drawn over the menu: the tutorial's text box and each shown
    // HUD button. The menu's sectors reach to the screen's edges, so without
    // them a tap on the box would choose the item behind it, and a tap on
    // Pause would buy or sell. One entry per owner.
    sealed class PassiveRect
    {
        public object Owner;
        public Rect Area;
        // The frame the owner cleared it in, -1 while set: a button hidden
        // by the very press that hits it (Pause) still holds that press,
        // whichever of the two scripts sees it first.
        public int ClearedFrame = -1;
    }
    static readonly List<PassiveRect> passiveRects = new List<PassiveRect>();
    // Set when a press began inside a passive rectangle: the menu ignores
    // the pointer until the button is up.
    private bool ignoringPress;

    private EventHandler<RadialCloseEventArgs> closed;
    private EventHandler<RadialCloseEventArgs> selectionChanged;
    private EventHandler<RadialCloseEventArgs> itemArmed;
    // Set once Closed is raised: the menu is on its way out and does nothing more.
    private bool isClosed;

    public event EventHandler<RadialCloseEventArgs> Closed
    {
        add { lock (this) closed += value; }
        remove { lock (this) closed -= value; }
    }

    public event EventHandler<RadialCloseEventArgs> SelectionChanged
    {
        add { lock (this) selectionChanged += value; }
        remove { lock (this) selectionChanged -= value; }
    }

    // Raised when the confirm item is armed, with its index.
    public event EventHandler<RadialCloseEventArgs> ItemArmed
    {
        add { lock (this) itemArmed += value; }
        remove { lock (this) itemArmed -= value; }
    }

    static PassiveRect PassiveRectOf(object owner)
    {
        foreach (PassiveRect entry in passiveRects)
        {
            if (entry.Owner == owner)
                return entry;
        }
        return null;
    }

    public static void SetPassiveRect(object owner, Rect screenRect)
    {
        PassiveRect entry = PassiveRectOf(owner);
        if (entry == null)
        {
            entry = new PassiveRect();
            entry.Owner = owner;
            passiveRects.Add(entry);
        }
        entry.Area = screenRect;
        DropClearedPassiveRects();
    }

    // The entry outlives its owner for the rest of the frame only, and lets
    // go of it at once: an owner that goes with its level is not held.
    public static void ClearPassiveRect(object owner)
    {
        PassiveRect entry = PassiveRectOf(owner);
        if (entry == null)
            return;
        entry.Owner = null;
        entry.ClearedFrame = Time.frameCount;
        DropClearedPassiveRects();
    }

    static void DropClearedPassiveRects()
    {
        int frame = Time.frameCount;
        for (int i = passiveRects.Count - 1; i >= 0; --i)
        {
            if (passiveRects[i].ClearedFrame >= 0 && passiveRects[i].ClearedFrame != frame)
                passiveRects.RemoveAt(i);
        }
    }

    // Whether a press at the point belongs to a passive rectangle: a HUD
    // button or the tutorial's box, drawn over the level.
    public static bool InPassiveRect(Vector2 point)
    {
        DropClearedPassiveRects();
        foreach (PassiveRect entry in passiveRects)
        {
            if (entry.Area.Contains(point))
                return true;
        }
        return false;
    }

    // True while the current press is one the menu must not see: it began
    // inside a passive rectangle, and lasts until the button is up.
    bool IgnoresPress()
    {
        if (Input.GetMouseButtonDown(0))
            ignoringPress = InPassiveRect(Pointer());
        if (!ignoringPress)
            return false;
        if (!Input.GetMouseButton(0))
            ignoringPress = false;
        return true;
    }

    int Count
    {
        get { return ItemPrefabs != null ? ItemPrefabs.Length : 0; }
    }

    // The unit direction of item i (and of the highlight on it) from the
    // centre, for sectors of sectorAngle degrees.
    public static Vector3 ItemDirection(int i, float sectorAngle)
    {
        return ItemRotation(i, sectorAngle) * Vector3.up;
    }

    static Quaternion ItemRotation(int i, float sectorAngle)
    {
        return Quaternion.AngleAxis(-(i * sectorAngle + sectorAngle / 2f), Vector3.forward);
    }

    // The sector of `count` that the offset v from the centre points into.
    public static int SectorOf(Vector3 v, float sectorAngle, int count)
    {
        float a = Vector3.Angle(Vector3.up, v);
        if (v.x < 0f)
            a = 180f + (180f - a);
        // Just left of up the angle rounds to 360, one past the last sector.
        return Mathf.Min((int)(a / sectorAngle), count - 1);
    }

    // A drag menu chooses nothing until the pointer has moved, when moving
    // is required; a tap menu always can.
    bool CanChoose
    {
        get { return !DragMode || !RequireMove || Moved; }
    }

    static Vector2 Pointer()
    {
        Vector3 pointer = Input.mousePosition;
        return new Vector2(pointer.x, pointer.y);
    }

    // Runs inside the instantiation, before the opener configures the menu.
    void Awake()
    {
        IsOpen = true;
        Current = this;
        // A shared prefab cannot point at the level's camera.
        if (ViewCamera == null)
            ViewCamera = Camera.main;
        int n = Count;
        SectorAngle = 360f / n;
        if (ItemEnabled == null || ItemEnabled.Length != n)
            ItemEnabled = new bool[n];
        if (ItemAlternate == null || ItemAlternate.Length != n)
            ItemAlternate = new bool[n];
        if (BackdropPrefab != null)
        {
            GameObject backdrop = Instantiate(BackdropPrefab, transform.position, Quaternion.identity) as GameObject;
            Attach(backdrop);
            if (backdrop != null)
                outerRadius = DiscRadius(backdrop.transform) * RimOvershoot;
        }
        if (ItemObjects != null)
        {
            foreach (GameObject item in ItemObjects)
            {
                if (item != null)
                    Destroy(item);
            }
        }
        ItemObjects = new GameObject[n];
        for (int i = 0; i < n; ++i)
            RebuildItem(i);
        OpenPosition = Pointer();
    }

    // A menu piece's disc is a unit quad below it, scaled to the disc's
    // size (the menu itself is not scaled).
    static float DiscRadius(Transform piece)
    {
        float radius = 0f;
        foreach (Transform look in piece)
            radius = Mathf.Max(radius, look.localScale.x / 2f);
        return radius;
    }

    // A menu left with the level is no longer open.
    void OnDestroy()
    {
        if (Current == this)
        {
            IsOpen = false;
            Current = null;
        }
    }

    void Attach(GameObject child)
    {
        if (child != null)
            child.transform.parent = transform;
    }

    void RebuildItem(int i)
    {
        if (ItemObjects[i] != null)
            Destroy(ItemObjects[i]);
        GameObject prefab = !ItemEnabled[i] ? DisabledItemPrefab
                            : IsArmed(i) ? ArmedItemPrefab
                            : ItemAlternate[i] && AlternateItemPrefabs != null && i < AlternateItemPrefabs.Length
                                ? AlternateItemPrefabs[i]
                                : ItemPrefabs[i];
        if (prefab == null)
        {
            ItemObjects[i] = null;
            return;
        }
        Vector3 position = transform.position + ItemDirection(i, SectorAngle) * ItemRadius;
        GameObject item = Instantiate(prefab, position, Quaternion.identity) as GameObject;
        Attach(item);
        if (item != null)
            itemHalf = Mathf.Max(itemHalf, DiscRadius(item.transform));
        ItemObjects[i] = item;
    }

    bool IsArmed(int i)
    {
        return Armed && i == ConfirmItem && ArmedItemPrefab != null;
    }

    public void SetItemsEnabled(bool[] flags)
    {
        for (int i = 0; i < flags.Length; ++i)
            SetItemEnabled(i, flags[i]);
    }

    public void SetItemEnabled(int i, bool enabled)
    {
        if (ItemEnabled[i] == enabled)
            return;
        ItemEnabled[i] = enabled;
        // A confirm item taken away is no longer armed.
        if (!enabled && i == ConfirmItem)
            Armed = false;
        RebuildItem(i);
    }

    public void SetItemsAlternate(bool[] flags)
    {
        for (int i = 0; i < flags.Length; ++i)
        {
            if (ItemAlternate[i] == flags[i])
                continue;
            ItemAlternate[i] = flags[i];
            RebuildItem(i);
        }
    }

    public bool[] GetItemsAlternate()
    {
        return (bool[])ItemAlternate.Clone();
    }

    // The item under the pointer, -1 for none (in the dead zone, beyond the
    // backdrop's rim, or before a drag has moved far enough: the frame in
    // which it has still gives -1).
    public int GetPointedItem()
    {
        Vector2 pointer = Pointer();
        if (DragMode && RequireMove && !Moved)
        {
            Moved = Vector2.Distance(OpenPosition, pointer) > MoveThreshold;
            return -1;
        }
        Vector3 centre = transform.position;
        // The distance to the camera, not the depth: the point lies on a
        // sphere round the camera, off the menu's plane away from the centre.
        float d = Vector3.Distance(centre, ViewCamera.transform.position);
        Vector3 w = ViewCamera.ScreenToWorldPoint(new Vector3(pointer.x, pointer.y, d));
        Vector3 v = w - centre;
        bool beyondRim = outerRadius > 0f && v.magnitude > outerRadius;
        Selected = v.magnitude < DeadZone || beyondRim ? -1 : SectorOf(v, SectorAngle, Count);
        return Selected;
    }

    void ShowHighlight(int i)
    {
        bool shown = i >= 0 && i < Count && ItemEnabled[i] && CanChoose && !ItemAlternate[i];
        if (!shown)
        {
            // The look is a child: the whole highlight goes.
            if (Highlight != null && Highlight.active)
                Highlight.SetActiveWithChildren(false);
            return;
        }
        Quaternion rotation = ItemRotation(i, SectorAngle);
        Vector3 position = transform.position + ItemDirection(i, SectorAngle) * HighlightRadius;
        if (Highlight == null)
        {
            if (HighlightPrefab == null)
                return;
            // Made where it shows: its look takes its batch as it wakes, and
            // at the origin it would lie behind every layer the batcher draws.
            Highlight = Instantiate(HighlightPrefab, position, rotation) as GameObject;
            Highlight.transform.parent = transform;
        }
        if (!Highlight.active)
            Highlight.SetActiveWithChildren(true);
        Transform mark = Highlight.transform;
        mark.rotation = rotation;
        mark.position = position;
    }

    static int ActiveTouchCount()
    {
        int active = 0;
        for (int i = 0; i < Input.touchCount; ++i)
        {
            TouchPhase phase = Input.GetTouch(i).phase;
            if (phase != TouchPhase.Ended && phase != TouchPhase.Canceled)
                ++active;
        }
        return active;
    }

    void Update()
    {
        if (isClosed)
            return;
        // A second finger means the player is pinching, not choosing.
        if (ActiveTouchCount() >= 2)
        {
            Close(-1);
            return;
        }
        // No highlight, no selection change and no close for such a press.
        if (IgnoresPress())
            return;
        if (DragMode)
        {
            if (Input.GetMouseButton(0))
                ShowHighlight(GetPointedItem());
            else if (Input.GetMouseButtonUp(0))
                Close(Selected);
        }
        else
        {
            if (Input.GetMouseButtonUp(0))
                Close(GetPointedItem());
            else if (Input.GetMouseButton(0))
                ShowHighlight(GetPointedItem());
        }
        if (isClosed)
            return;
        if (Selected != Reported)
        {
            Reported = Selected;
            OnSelectionChanged(Selected);
        }
    }

    void Arm(int index)
    {
        Armed = true;
        RebuildItem(index);
        EventHandler<RadialCloseEventArgs> handlers = itemArmed;
        if (handlers != null)
            handlers(this, new RadialCloseEventArgs(index));
    }

    public virtual void OnSelectionChanged(int index)
    {
        if (index >= 0 && !ItemEnabled[index])
            index = -1;
        EventHandler<RadialCloseEventArgs> handlers = selectionChanged;
        if (handlers != null)
            handlers(this, new RadialCloseEventArgs(index));
    }

    // Chooses the item (-1 for none) and removes the menu. A release on an
    // item that cannot be chosen (disabled, not affordable: no highlight on
    // it) keeps the menu open, and so does the first choice of the confirm
    // item, which arms it.
    public virtual void Close(int index)
    {
        if (isClosed)
            return;
        if (!(Highlight != null && Highlight.active) && index != -1)
            return;
        if (!CanChoose)
            index = -1;
        if (index >= 0 && !ItemEnabled[index])
            index = -1;
        if (index >= 0 && index == ConfirmItem && !Armed)
        {
            Arm(index);
            return;
        }
        isClosed = true;
        EventHandler<RadialCloseEventArgs> handlers = closed;
        if (handlers != null)
            handlers(this, new RadialCloseEventArgs(index));
        IsOpen = false;
        Current = null;
        Transform parent = transform.parent;
        Destroy(parent != null ? parent.gameObject : gameObject);
    }
}
