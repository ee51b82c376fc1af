using NivexEngine;

// A guard: a unit standing at a build spot, patrolling its stretch of path.
public class GuardUnit : Unit
{
    public BuildSpot Spot;
}
