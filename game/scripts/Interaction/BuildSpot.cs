using System.Collections.Generic;
using NivexEngine;

// A place a guard stands. AreaEnds are the two ends of the stretch of path
// the guard patrols and covers; Node is the spot's own place on the path;
// Walkers are the walkers inside its area, which its guard may attack.
public class BuildSpot : MonoBehaviour
{
    public PathPosition[] AreaEnds;
    public PathPosition Node;
    public List<Unit> Walkers = new List<Unit>();
    public ChargeBar ChargeBar;

    public void ResetChargeBar()
    {
    }

    // The upgraded guard's level takes the spot.
    public void FinishUpgrade()
    {
    }
}
