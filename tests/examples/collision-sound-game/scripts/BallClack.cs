using NivexEngine;

// Clacks once, as the ball first lands, and logs the frame and two speeds:
// the one it fell at, its velocity in the last FixedUpdate before the
// contact, and the collision's relative velocity, taken once the contact
// is resolved.
public class BallClack : MonoBehaviour
{
    Vector3 lastVelocity;
    bool landed;

    void FixedUpdate()
    {
        lastVelocity = rigidbody.velocity;
    }

    void OnCollisionEnter(Collision collision)
    {
        if (landed)
            return;
        landed = true;
        audio.Play();
        Debug.Log("clack in frame " + Time.frameCount + ": fell at " + Centimetres(lastVelocity) +
                  " cm/s, relative velocity " + Centimetres(collision.relativeVelocity) + " cm/s");
    }

    static int Centimetres(Vector3 velocity)
    {
        return Mathf.RoundToInt(velocity.magnitude * 100f);
    }
}
