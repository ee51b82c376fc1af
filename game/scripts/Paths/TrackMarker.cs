using NivexEngine;
using Object = NivexEngine.Object;

// One marker of a waypoint track: a sphere trigger of Radius, linked to its
// neighbours and numbered along the chain.
public class TrackMarker : MonoBehaviour
{
    public TrackMarker Next;
    public TrackMarker Previous;
    public float Radius = 2f;
    public int Id;

    public TrackPosition Position
    {
        get { return new TrackPosition(this, 0f); }
    }

    void Awake()
    {
        FitCollider();
    }

    // Keeps the sphere in step with Radius while the level is edited.
    void Update()
    {
        // Platform 0 is the editor.
        if (Application.platform == 0 && !Application.isPlaying)
            FitCollider();
    }

    void FitCollider()
    {
        // Any other collider fails here with an invalid cast: a marker is a sphere.
        ((SphereCollider)collider).radius = Radius;
    }

    void OnDrawGizmos()
    {
        Gizmos.color = Color.blue;
        Gizmos.DrawWireSphere(transform.position, Radius);
        if (Next != null)
            Gizmos.DrawLine(transform.position, Next.transform.position);
    }

    public float DistanceTo(TrackMarker other)
    {
        return Vector3.Distance(transform.position, other.transform.position);
    }

    public static TrackMarker FindById(int id)
    {
        foreach (Object each in Object.FindObjectsOfType(typeof(TrackMarker)))
        {
            TrackMarker marker = (TrackMarker)each;
            if (marker.Id == id)
                return marker;
        }
        return null;
    }
}
