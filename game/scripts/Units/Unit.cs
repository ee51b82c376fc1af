using System;
using NivexEngine;

// The numbers of one fighting figure (health, damage, armour, reach, speed,
// price, kind and level) and the figure it fights. Its behaviour is the
// controller beside it.
public class Unit : MonoBehaviour
{
    public PathFollower Follower;
    public UnitBar HealthBar;
    public UnitController Controller;
    public Unit Target;
    public Transform Model;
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

    // The follower and controller are taken as the unit wakes: a spawner
    // hands a new walker its route before the walker's Start.
    protected virtual void Awake()
    {
        Follower = GetComponent<PathFollower>();
        Controller = GetComponent<UnitController>();
    }

    protected virtual void Start()
    {
        Controller = GetComponent<UnitController>();
        Follower = GetComponent<PathFollower>();
        Health = MaxHealth;
        Transform bar = transform.Find(Children.Bar);
        HealthBar = bar != null ? bar.GetComponent<UnitBar>() : null;
        Animation rig = ModelAnimation();
        if (rig != null)
            Model = rig.transform;
        int named;
        if (LevelFromName(name, out named))
            Level = named;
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

    // "Guard-Archer-1" and its copies "Guard-Archer-1(Clone)" are level 1, a
    // name of three parts whose level is no number level 0; a name of
    // another shape says nothing, and the unit keeps the level it was given.
    public static bool LevelFromName(string objectName, out int level)
    {
        level = 0;
        string[] parts = objectName.Split(Names.Separator.ToCharArray(), StringSplitOptions.RemoveEmptyEntries);
        if (parts.Length != 3)
            return false;
        if (!int.TryParse(parts[2].Replace(Names.CloneSuffix, ""), System.Globalization.NumberStyles.Integer,
                          System.Globalization.CultureInfo.InvariantCulture, out level))
            level = 0;
        return true;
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

    void Update()
    {
        CheckDeath();
    }

    public void CheckDeath()
    {
        if (Health <= 0f && !IsDead)
            Die();
    }

    public void Die()
    {
        IsDead = true;
        if (Target != null)
            Target.gameObject.SendMessage(Messages.TargetDied, null, MessageOptions.DontRequireReceiver);
        if (Controller != null)
            Controller.OnDeath();
    }

    // Regains health at factor times the unit's rate, as a heal blow.
    public void Heal(float factor)
    {
        if (IsFullHealth())
            return;
        SendMessage(Messages.TakeDamage, new DamageInfo(this, DamageInfo.Heal, factor * RegenRate * Time.deltaTime),
                    MessageOptions.RequireReceiver);
    }

    // A dying walker goes nowhere anyway and takes no more orders.
    public void StopMoving()
    {
        if (Controller != null && Controller.State == UnitController.Dying)
            return;
        if (Follower != null)
            Follower.Stop();
    }

    // The HUD's stop message.
    public void Halt()
    {
        StopMoving();
    }

    public void Release()
    {
        StopMoving();
        if (Controller != null)
            Destroy(Controller);
    }

    public bool IsBusy()
    {
        if (Controller == null)
            return false;
        int state = Controller.State;
        return state == UnitController.Fighting || state == UnitController.Dying || state == UnitController.Upgrading ||
               state == UnitController.Recovering || state == UnitController.Engaging || Controller.Attacking;
    }

    public bool IsEngaged()
    {
        return Controller != null && Controller.IsEngaged();
    }

    public bool Moving
    {
        get { return Follower != null && Follower.Moving; }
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
