using NivexEngine;

// Gives a child object of a unit (a model part two levels down) its unit.
public class UnitLink : MonoBehaviour
{
    public Unit Unit;

    void Awake()
    {
        Transform parent = transform.parent;
        Transform grandparent = parent == null ? null : parent.parent;
        Unit = grandparent == null ? null : (Unit)grandparent.GetComponent(typeof(Unit));
    }
}
