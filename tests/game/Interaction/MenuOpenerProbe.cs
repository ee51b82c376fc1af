using NivexEngine;

namespace NivexGameTests.Interaction
{
    // Opens a prepared menu in the frame a finger lifts, as a spot does.
    public class MenuOpenerProbe : MonoBehaviour
    {
        public GameObject Menu;

        void Update()
        {
            if (Input.GetMouseButtonUp(0) && Menu != null)
            {
                Menu.active = true;
                Menu = null;
            }
        }
    }
}
