// What one blow carries: who dealt it, its kind, its amount and the kinds'
// extra numbers (the slow factor of kind 3, the minimum and fraction of
// kind 4).
public struct DamageInfo
{
    public const int Normal = 0;
    public const int Pierce = 1;
    public const int Heal = 2;
    public const int Slowing = 3;
    public const int Proportional = 4;

    public Unit Source;
    public int Kind;
    public float Amount;
    public float Param;
    public float Minimum;
    public float Fraction;

    // A heal is stored as negative damage, so taking it raises health.
    public DamageInfo(Unit source, int kind, float amount)
    {
        Source = source;
        Kind = kind;
        Amount = kind == Heal && amount > 0f ? -amount : amount;
        Param = 0f;
        Minimum = 0f;
        Fraction = 0f;
    }
}
