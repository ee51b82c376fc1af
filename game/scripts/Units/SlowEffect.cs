using NivexEngine;

// Slows a unit for a while: its speed is multiplied by the factor and its
// bar takes the slowed look until the effect ends.
public class SlowEffect : MonoBehaviour
{
    public Unit Unit;
    public float Factor = 0.5f;
    public float Duration = 5f;

    private bool applied;

    void Start()
    {
        Unit = GetComponent<Unit>();
        // A factor of zero would stop the unit for good (the speed could not
        // be divided back), a negative one would turn it round.
        if (Unit != null && Factor > 0f)
        {
            Unit.Speed *= Factor;
            applied = true;
            if (Unit.HealthBar != null)
                Unit.HealthBar.SetLook(UnitBar.SlowedLook);
        }
        else if (Factor <= 0f)
            Debug.LogWarning(string.Format(LogLines.SlowFactorRefused, Factor, name));
        Destroy(this, Duration);
    }

    void OnDestroy()
    {
        if (!applied || Unit == null)
            return;
        Unit.Speed /= Factor;
        if (Unit.HealthBar != null)
            Unit.HealthBar.SetLook(UnitBar.NormalLook);
    }
}
