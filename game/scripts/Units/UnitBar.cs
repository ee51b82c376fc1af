using NivexEngine;

// The bar over a unit: its fill is shortened to the fraction shown (scale
// and texture crop alike) and tinted by the band of its look: 0 health,
// 1 slowed, 2 upgrade progress.
public class UnitBar : MonoBehaviour
{
    public const int NormalLook = 0;
    public const int SlowedLook = 1;
    public const int UpgradeLook = 2;

    public Vector2[] Bands = { new Vector2(0f, 0.25f), new Vector2(0.25f, 0.5f), new Vector2(0.5f, 0.75f) };
    public Transform Fill;
    public float FillStartScaleX;
    public float Fraction;
    public bool Shown;

    // Hidden as it wakes, inside its instantiation: whoever made the bar
    // (a spot showing its bar at once) decides from then on; hiding at the
    // first frame would undo that.
    void Awake()
    {
        Fill = transform.Find(Children.Fill);
        if (Fill != null)
            FillStartScaleX = Fill.localScale.x;
        SetShown(false);
    }

    public void SetFraction(float fraction)
    {
        Fraction = fraction;
        if (Fill == null)
            return;
        float x = Fraction * FillStartScaleX;
        Vector3 scale = Fill.localScale;
        Fill.localScale = new Vector3(x, scale.y, scale.z);
        XManPart part = Fill.GetComponent<XManPart>();
        if (part != null)
            part.Scale.x = x;
    }

    public void SetShown(bool shown)
    {
        Shown = shown;
        foreach (Transform child in transform)
            child.gameObject.SetActiveWithChildren(shown);
    }

    public void SetLook(int band)
    {
        if (Fill == null)
            return;
        Vector2 rows = Bands[band];
        XManPart part = Fill.GetComponent<XManPart>();
        if (part == null)
            return;
        part.Offset.y = rows.x;
        part.Scale.y = rows.y;
    }
}
