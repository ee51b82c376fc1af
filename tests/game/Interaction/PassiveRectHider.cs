using NivexEngine;

namespace NivexGameTests.Interaction
{
    // Clears its owner's passive rectangle in the frame a press begins on
    // it, as the HUD hides the pause button that the press taps.
    public class PassiveRectHider : MonoBehaviour
    {
        public object Owner;
        public Rect Area;

        void Update()
        {
            Vector3 pointer = Input.mousePosition;
            if (Input.GetMouseButtonDown(0) && Area.Contains(new Vector2(pointer.x, pointer.y)))
                RadialMenu.ClearPassiveRect(Owner);
        }
    }
}
