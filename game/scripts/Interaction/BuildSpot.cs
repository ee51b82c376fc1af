using NivexEngine;

// A place a guard stands. AreaEnds are the two ends of the stretch of path
// the guard patrols and covers.
public class BuildSpot : MonoBehaviour
{
    public PathPosition[] AreaEnds;
}
