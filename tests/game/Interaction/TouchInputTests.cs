using NivexEngine;
using NivexTests;

namespace NivexGameTests.Interaction
{
    public static class TouchInputTests
    {
        static bool Near(float expected, float actual, float tolerance)
        {
            return Mathf.Abs(expected - actual) <= tolerance;
        }

        [Test]
        public static void AOneFingerDragMeasuresPixelsAndSmoothedWorldUnitsAtTheCamerasDistance()
        {
            using (ViewScene view = new ViewScene(new Vector3(0f, 0f, -150f), 1.5f))
            {
                Host.TouchDown(1, 480f, 320f);
                Host.Frames(1);
                Check.True(TouchInput.IsDragging(), "dragging");
                Host.TouchMove(1, 544f, 320f);
                Host.Frames(1);
                Check.Equal(new Vector3(64f, 0f, 0f), TouchInput.DragDelta, "pixels this frame");
                // 173.21 world units span the 640 pixels at 150 units.
                Check.True(Near(0.8f * 17.3205f, TouchInput.WorldDrag.x, 1e-2f) && TouchInput.WorldDrag.y == 0f,
                           "0.8 of the world drag: " + TouchInput.WorldDrag);
                Host.TouchDown(2, 100f, 100f);
                Host.Frames(1);
                Check.True(!TouchInput.IsDragging() && TouchInput.IsPinching(), "two fingers pinch");
            }
        }

        // The framing reads the drag without waiting for this frame's
        // measure: a lifted finger must leave no drag for the next press.
        [Test]
        public static void ALiftedFingerLeavesNoDragForTheNextPress()
        {
            using (ViewScene view = new ViewScene(new Vector3(0f, 0f, -150f), 1.5f))
            {
                Host.TouchDown(1, 480f, 320f);
                Host.Frames(1);
                Host.TouchMove(1, 544f, 320f);
                Host.Frames(1);
                Check.True(TouchInput.WorldDrag.x > 10f, "dragged: " + TouchInput.WorldDrag);
                Host.TouchUp(1, 544f, 320f);
                Host.Frames(2);
                Check.True(TouchInput.WorldDrag == Vector3.zero && TouchInput.DragDelta == Vector3.zero,
                           "lifted: " + TouchInput.WorldDrag + " " + TouchInput.DragDelta);
            }
        }

        // Each step's touch changes, then the ZoomDelta of the frame.
        [Test]
        public static void OnlyAMovingPinchOrTheWheelWithoutFingersZooms()
        {
            using (ViewScene view = new ViewScene(new Vector3(0f, 0f, -150f), 1.5f))
            {
                System.Action[] steps =
                {
                    () => { Host.TouchDown(1, 400f, 300f); Host.TouchDown(2, 500f, 300f); },
                    () => { Host.TouchMove(1, 380f, 300f); Host.TouchMove(2, 520f, 300f); },
                    () => { Host.TouchMove(1, 370f, 300f); Host.TouchMove(2, 530f, 300f); },
                    () => { },
                    () => { Host.TouchMove(2, 540f, 300f); Host.TouchDown(3, 10f, 10f); },
                    () => { Host.TouchUp(3, 10f, 10f); },
                    () => { Host.TouchMove(2, 560f, 300f); },
                    () => { Host.TouchUp(1, 370f, 300f); },
                    () => { Host.ScrollWheel(1f); },
                    () => { Host.TouchUp(2, 560f, 300f); },
                    () => { Host.ScrollWheel(1f); },
                    () => { },
                };
                string[] what =
                {
                    "both began", "first move to 140 px", "140 to 160 px", "both still", "three fingers",
                    "the third lifting", "moved again: from 160 to 190 px", "one lifted", "one finger and the wheel",
                    "the last lifted", "no finger, a notch", "no finger, no wheel",
                };
                float[] zoom = {0f, 0f, 20f, 0f, 0f, 0f, 30f, 0f, 0f, 0f, 0.1f, 0f};
                for (int i = 0; i < steps.Length; ++i)
                {
                    steps[i]();
                    Host.Frames(1);
                    Check.True(Near(zoom[i], TouchInput.ZoomDelta, 1e-4f),
                               what[i] + ": expected " + zoom[i] + ", was " + TouchInput.ZoomDelta);
                }
            }
        }
    }
}
