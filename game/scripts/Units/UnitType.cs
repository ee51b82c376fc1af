// The six kinds of unit the catalogue offers; None is no kind and is never
// available.
public enum UnitType
{
    Sentry = 0,
    Archer = 1,
    Frost = 2,
    Sky = 3,
    Bomber = 4,
    Ambush = 5,
    None = 6,
}
