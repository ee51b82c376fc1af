using System;
using System.Collections.Generic;
using NivexEngine;

// The scene's unit prefabs by type and level (index = level), and which
// types the level has locked.
public class UnitCatalogue : MonoBehaviour
{
    public const int TypeCount = 6;

    public GameObject[] PrefabsA;
    public GameObject[] PrefabsB;
    public GameObject[] PrefabsC;
    public GameObject[] PrefabsD;
    public GameObject[] PrefabsE;
    public GameObject[] PrefabsF;
    public Dictionary<UnitType, GameObject[]> ByType = new Dictionary<UnitType, GameObject[]>();
    public bool[] Locked = new bool[TypeCount];

    public static UnitCatalogue Instance { get; set; }

    void Awake()
    {
        Instance = this;
        // Types 2 and 4 take the fifth and third lists: the order the
        // levels' catalogues were laid out in.
        ByType.Clear();
        ByType.Add(UnitType.Sentry, PrefabsA);
        ByType.Add(UnitType.Archer, PrefabsB);
        ByType.Add(UnitType.Frost, PrefabsE);
        ByType.Add(UnitType.Sky, PrefabsD);
        ByType.Add(UnitType.Bomber, PrefabsC);
        ByType.Add(UnitType.Ambush, PrefabsF);
        foreach (GameObject[] prefabs in ByType.Values)
        {
            if (prefabs == null)
                continue;
            for (int level = 0; level < prefabs.Length; ++level)
            {
                Unit unit = prefabs[level] != null ? prefabs[level].GetComponent<Unit>() : null;
                if (unit != null)
                    unit.Level = level;
            }
        }
    }

    private static bool IsKind(UnitType type)
    {
        return (int)type >= 0 && (int)type < TypeCount;
    }

    private GameObject[] PrefabsOf(UnitType type)
    {
        GameObject[] prefabs;
        return IsKind(type) && ByType.TryGetValue(type, out prefabs) ? prefabs : null;
    }

    public GameObject GetPrefab(UnitType type, int level)
    {
        GameObject[] prefabs = PrefabsOf(type);
        if (prefabs == null || level < 0 || level >= prefabs.Length)
            return null;
        return prefabs[level];
    }

    public bool HasNextLevel(Unit unit)
    {
        GameObject[] prefabs = PrefabsOf(unit.Type);
        return prefabs != null && unit.Level + 1 < prefabs.Length;
    }

    public bool IsAvailable(UnitType type)
    {
        if (!IsKind(type) || !Enum.IsDefined(typeof(UnitType), type) || Locked[(int)type])
            return false;
        GameObject[] prefabs = PrefabsOf(type);
        return prefabs != null && prefabs.Length > 0;
    }

    public void Lock(UnitType type)
    {
        if (IsKind(type))
            Locked[(int)type] = true;
    }

    // The level-0 unit of a type: its build price.
    public Unit GetBaseUnit(UnitType type)
    {
        return ByType[type][0].GetComponent<Unit>();
    }
}
