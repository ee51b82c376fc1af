using NivexEngine;

// A guard's numbers, the build spot it stands at and the times of its
// upgrade and its special ability's recharge.
public class GuardUnit : Unit
{
    public BuildSpot Spot;
    public float PatrolDistance = 5f;
    public float UpgradeTime = 3f;
    public float ChargeTime = 1f;
}
