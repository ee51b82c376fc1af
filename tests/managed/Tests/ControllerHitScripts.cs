using NivexEngine;

// A receiver of the controller-hit message: it writes what the hit holds to
// ScriptTrace.
namespace NivexTests
{
    public class ControllerHitReader : MonoBehaviour
    {
        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            ScriptTrace.Add("hit " + hit.collider.gameObject.name + " " + hit.point.y.ToString("F2") + " " +
                            hit.moveLength.ToString("F2") + " " + hit.normal.y.ToString("F2") + " " +
                            (hit.controller != null ? hit.controller.gameObject.name : "none") + " " + hit.push);
        }
    }
}
