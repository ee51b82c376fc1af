using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Interaction
{
    // The host's fingers, wheel and one-shot listing that the interaction
    // tests drive the game with.
    public static class InputHostTests
    {
        [Test]
        public static void FingersOfOneFrameArriveTogetherAndTheWheelLastsOneFrame()
        {
            Host.TouchDown(1, 100f, 50f);
            Host.TouchDown(2, 300f, 250f);
            Host.Frames(1);
            Check.Equal(2, Input.touchCount, "two fingers in one frame");
            Check.Equal(TouchPhase.Began, Input.GetTouch(1).phase, "the second began");
            Check.Equal(new Vector2(300f, 250f), Input.GetTouch(1).position, "at its screen point");
            Check.Equal(new Vector3(200f, 150f, 0f), Input.mousePosition, "the pointer between them");
            Check.True(Input.GetMouseButton(0) && Input.GetMouseButton(1), "two buttons held");
            Host.TouchMove(2, 310f, 250f);
            Host.Frames(1);
            Check.Equal(TouchPhase.Stationary, Input.GetTouch(0).phase, "the first held still");
            Check.Equal(TouchPhase.Moved, Input.GetTouch(1).phase, "the second moved");
            Host.TouchUp(1, 100f, 50f);
            Host.TouchUp(2, 310f, 250f);
            Host.Frames(1);
            Check.True(Input.GetTouch(0).phase == TouchPhase.Ended && Input.GetTouch(1).phase == TouchPhase.Ended,
                       "both lifted");
            Check.True(!Input.GetMouseButton(0), "no button held");
            Host.Frames(1);
            Check.Equal(0, Input.touchCount, "no fingers");

            Host.ScrollWheel(1f);
            Host.Frames(1);
            Check.Equal(0.1f, Input.GetAxis(Services.ScrollWheel), "a notch");
            Host.Frames(1);
            Check.Equal(0f, Input.GetAxis(Services.ScrollWheel), "for one frame");
        }

        [Test]
        public static void AnIdleSourcePlaysNoOneShots()
        {
            GameObject speaker = new GameObject("Speaker");
            try
            {
                AudioSource source = speaker.AddComponent<AudioSource>();
                Check.Equal(0, Host.OneShots(source).Length, "none");
            }
            finally
            {
                Object.DestroyImmediate(speaker);
            }
        }
    }
}
