using System;
using NivexEngine;

// The numbers of one fighting figure (health, damage, armour, reach, speed,
// price, kind and level) and the figure it fights. Its behaviour is the
// controller beside it.
public class Unit : MonoBehaviour
{
    public UnitBar HealthBar;
    public Transform Model;
    public Unit Target;
    public int Cost = 1;
    public float Range = 5f;
    public float GuardRadius = 2f;
    public float Damage = 10f;
    public float Armour = 5f;
    public float Speed = 10f;
    public float MaxHealth = 100f;
    public float AttackInterval = 2f;
    public float RegenRate = 10f;
    public float WalkAnimSpeed = 1f;
    public int CombatKind;
    public int DamageKind;
    public UnitType Type;
    public bool HasSpecial;
    public bool SpareFlag;
    public int UpgradeCostCache = -1;
    public float Health;
    public int Level;
    public bool IsDead;

    public const int Melee = 0;
    public const int Ranged = 1;
    public const int Flying = 2;

    protected virtual void Start()
    {
        Health = MaxHealth;
        Transform bar = transform.Find(Children.Bar);
        HealthBar = bar != null ? bar.GetComponent<UnitBar>() : null;
        Animation rig = ModelAnimation();
        if (rig != null)
            Model = rig.transform;
        Level = LevelFromName(name);
        if (rig != null && rig[Clips.Walk] != null)
            rig[Clips.Walk].speed = WalkAnimSpeed;
    }

    // The model's animation sits on a child whose name holds the rig's mark.
    public Animation ModelAnimation()
    {
        foreach (Animation candidate in GetComponentsInHierarchy<Animation>(true))
        {
            if (candidate.gameObject.name.Contains(Children.Anim))
                return candidate;
        }
        return null;
    }

    // "Guard-Archer-1" and its copies "Guard-Archer-1(Clone)" are level 1;
    // names of another shape, or whose level is no number, give 0.
    public static int LevelFromName(string objectName)
    {
        string[] parts = objectName.Split(Names.Separator.ToCharArray(), StringSplitOptions.RemoveEmptyEntries);
        if (parts.Length != 3)
            return 0;
        int level;
        return int.TryParse(parts[2].Replace(Names.CloneSuffix, ""), System.Globalization.NumberStyles.Integer,
                            System.Globalization.CultureInfo.InvariantCulture, out level)
                   ? level
                   : 0;
    }

    public void SetHealth(float value)
    {
        Health = Mathf.Clamp(value, 0f, MaxHealth);
        if (HealthBar == null)
            return;
        HealthBar.SetFraction(Health / MaxHealth);
        if (HealthBar.Shown && Health == MaxHealth)
            HealthBar.SetShown(false);
        else if (!HealthBar.Shown && Health != MaxHealth)
            HealthBar.SetShown(true);
    }

    public bool IsFullHealth()
    {
        return Health >= MaxHealth;
    }

    public bool InRange(Unit other)
    {
        return Vector3.Distance(transform.position, other.transform.position) <= Range;
    }

    public GameObject GetNextLevelPrefab()
    {
        UnitCatalogue catalogue = UnitCatalogue.Instance;
        return catalogue != null ? catalogue.GetPrefab(Type, Level + 1) : null;
    }

    public int GetUpgradeCost()
    {
        if (UpgradeCostCache < 0)
        {
            GameObject next = GetNextLevelPrefab();
            Unit nextUnit = next != null ? next.GetComponent<Unit>() : null;
            UpgradeCostCache = nextUnit != null ? nextUnit.Cost - Cost : 0;
        }
        return UpgradeCostCache;
    }

    public bool IsUpgradable()
    {
        UnitCatalogue catalogue = UnitCatalogue.Instance;
        return catalogue != null && catalogue.HasNextLevel(this);
    }

    public bool CanUpgrade()
    {
        HudDisplay hud = HudDisplay.Instance;
        return IsUpgradable() && hud != null && hud.money >= GetUpgradeCost();
    }
}
