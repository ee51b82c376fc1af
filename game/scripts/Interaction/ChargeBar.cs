using System;
using System.Collections;
using System.Globalization;
using NivexEngine;

// The bar a guard's special ability charges. Its Fill, Frame and Glyph
// children are quad parts, the fill's texture window selecting the bar's
// look; a full bar, once walkers are about, is tapped to release the
// ability.
public class ChargeBar : MonoBehaviour
{
    public const int Hidden = 0;
    public const int InUse = 1;
    public const int FullWaiting = 2;
    public const int Charging = 3;
    public const int Usable = 4;

    // The bar's texture is laid out in 255-texel steps: bands 70 texels high
    // and wide, the second row starting at texel 71.
    const float Band = 70f / 255f;
    const float SecondRow = 71f / 255f;
    const float Wide = 140f / 255f;

    public GuardUnit Guard;
    public XManPart Fill;
    public XManPart Frame;
    public XManPart Glyph;
    public event EventHandler Full;
    public float Progress;
    public int State;
    public float BandHeight;

    bool inert;

    public int GetState()
    {
        return State;
    }

    void Awake()
    {
        Fill = PartOf(Children.Fill);
        Frame = PartOf(Children.Frame);
        Glyph = PartOf(Children.Glyph);
        if (Fill == null || Frame == null || Glyph == null)
        {
            inert = true;
            Debug.LogError(string.Format(SpotLog.ChargeBarParts, name));
        }
    }

    XManPart PartOf(string childName)
    {
        Transform child = transform.Find(childName);
        return child != null ? child.GetComponent<XManPart>() : null;
    }

    GuardController Controller
    {
        get { return Guard != null ? Guard.Controller as GuardController : null; }
    }

    bool SpecialReady
    {
        get { return Controller != null && Controller.SpecialReady; }
    }

    bool FillsOverTime
    {
        get { return Guard != null && (Guard.Type == UnitType.Bomber || Guard.Type == UnitType.Archer); }
    }

    void Start()
    {
        if (inert)
            return;
        SetState(Charging);
        if (FillsOverTime)
            StartCoroutine(Coroutines.FillOverTime, Guard.ChargeTime);
        UpdateBar();
    }

    public void SetState(int state)
    {
        if (inert || state == State)
            return;
        State = state;
        // Objects are active one by one: each part is shown and hidden.
        if (state == Hidden)
        {
            ShowParts(false);
            return;
        }
        if (!Frame.gameObject.active)
            ShowParts(true);
        switch (state)
        {
        case InUse:
            Show(new Vector2(Band, SecondRow), new Vector2(Wide, Wide));
            break;
        case FullWaiting:
            Show(new Vector2(Band, 0f), new Vector2(Wide, Band));
            BandHeight = Band;
            break;
        case Charging:
            Show(new Vector2(Band, 0f), new Vector2(Wide, Band));
            BandHeight = Band;
            UpdateBar();
            if (HudDisplay.Instance != null)
                HudDisplay.Instance.OnSpecialCharging();
            break;
        case Usable:
            Show(new Vector2(0f, SecondRow), new Vector2(Band, Wide));
            Debug.Log(string.Format(SpotLog.ChargeBarUsable, GuardName, LevelSeconds()));
            if (HudDisplay.Instance != null)
                HudDisplay.Instance.OnSpecialUsable();
            break;
        }
    }

    void ShowParts(bool shown)
    {
        foreach (XManPart part in new[] { Fill, Frame, Glyph })
            part.gameObject.active = shown;
    }

    void Show(Vector2 offset, Vector2 scale)
    {
        Fill.Offset = offset;
        Fill.Scale = scale;
    }

    public void UpdateBar()
    {
        if (inert)
            return;
        Progress = Mathf.Clamp01(Progress);
        // Only the charging band follows the progress. A usable or spent bar
        // shows its state's whole window (Scale is the window's upper
        // corner): the fill's last step, which may come after the bar turned
        // usable, would cut that window to a sliver on its edge.
        if (State == Charging || State == FullWaiting)
        {
            Fill.transform.localScale = new Vector3(1f, Progress, 1f);
            Fill.Scale = new Vector2(Fill.Scale.x, Progress * BandHeight);
        }
        // Only a charging bar becomes full: the fill's last step comes a
        // frame after the bar may already be usable or in use.
        if (Progress >= 1f && State == Charging)
            SetState(FullWaiting);
    }

    // A guard's strike charges the bar while it charges and the ability
    // waits.
    public void AddProgress(float amount)
    {
        if (amount > 0f && !SpecialReady && State == Charging)
        {
            Progress += amount;
            UpdateBar();
        }
    }

    public void Refill()
    {
        if (!inert && FillsOverTime)
            StartCoroutine(Coroutines.FillOverTime, Guard.ChargeTime);
    }

    IEnumerator FillOverTime(float seconds)
    {
        if (State != Hidden)
            SetState(Charging);
        float start = Time.time;
        while (Progress < 1f)
        {
            Progress = (Time.time - start) / seconds;
            UpdateBar();
            yield return null;
        }
        Progress = 1f;
        UpdateBar();
    }

    // The ability is worth releasing once there is something to release it
    // on: any walker in play for a bomber, living walkers in its spot's
    // area for the others.
    bool TargetsPresent()
    {
        if (Guard == null)
            return false;
        if (Guard.Type == UnitType.Bomber)
            return HudDisplay.Instance != null && HudDisplay.Instance.AliveCount > 0;
        if (Guard.Spot == null)
            return false;
        // The spot's list drops its dead only while its guard is idle.
        foreach (Unit walker in Guard.Spot.Walkers)
        {
            if (walker != null && !walker.IsDead)
                return true;
        }
        return false;
    }

    void Update()
    {
        if (inert || Time.timeScale == 0f)
            return;
        if ((State == FullWaiting || (Progress >= 1f && State == Hidden)) && TargetsPresent())
        {
            if (State != Hidden)
                SetState(Usable);
            OnFull();
        }
        if (State != Charging && Progress != 1f && !SpecialReady)
            SetState(Charging);
        if (State == Usable && Input.GetMouseButtonDown(0))
        {
            int walkers = HudDisplay.Instance != null ? HudDisplay.Instance.AliveCount : 0;
            Debug.Log(string.Format(CultureInfo.InvariantCulture, SpotLog.ChargeBarTapped, walkers));
            // A gold bar with no walker left on the field keeps its charge:
            // the tap that ends a wave, or the practice, is not a release
            // into an empty field.
            if (PointerRay.Hits(collider) && (walkers > 0 || TargetsPresent()))
                Activate();
        }
    }

    public void Activate()
    {
        GuardController controller = Controller;
        if (controller != null)
        {
            controller.Special();
            controller.SpecialReady = true;
        }
        Debug.Log(string.Format(SpotLog.SpecialReleased, GuardName, LevelSeconds()));
        SetState(InUse);
        Progress = 0f;
        if (HudDisplay.Instance != null)
            HudDisplay.Instance.OnSpecialReleased();
    }

    string GuardName
    {
        get { return Guard != null ? Guard.name : name; }
    }

    static string LevelSeconds()
    {
        return Time.timeSinceLevelLoad.ToString("0.000", CultureInfo.InvariantCulture);
    }

    public virtual void OnFull()
    {
        EventHandler handler = Full;
        if (handler != null)
            handler(this, EventArgs.Empty);
    }
}
