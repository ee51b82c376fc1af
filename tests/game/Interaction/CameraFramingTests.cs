using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Interaction
{
    public static class CameraFramingTests
    {
        static bool Near(float expected, float actual, float tolerance)
        {
            return Mathf.Abs(expected - actual) <= tolerance;
        }

        static CameraFraming Frame(ViewScene view, Vector3 centre, Vector3 extents)
        {
            CameraFraming framing = view.Camera.gameObject.AddComponent<CameraFraming>();
            framing.Bounds = view.Field(centre, extents);
            return framing;
        }

        [Test]
        public static void TheFarthestDistanceFitsTheViewInsideTheBoxBothWays()
        {
            using (ViewScene view = new ViewScene(new Vector3(0f, 0f, -20f), 4f / 3f))
            {
                Camera overlay = view.OrthoChild();
                CameraFraming.Frozen = true;
                CameraFraming framing = Frame(view, Vector3.zero, new Vector3(30f, 20f, 5f));
                Host.Frames(1);
                // min(30 / tan(37.59), 20 / tan(30)) = min(38.97, 34.64)
                Check.True(Near(34.641f, framing.MaxDistance, 1e-2f), "farthest distance " + framing.MaxDistance);
                Check.Equal(1, framing.OrthoCameras.Length, "the orthographic child");
                Check.True(framing.OrthoCameras[0] == overlay, "found below the camera");
                Check.True(!CameraFraming.Frozen, "a new level starts unfrozen");
                Check.Equal(0.8f, TouchInput.DragSmoothing, "the drag smoothing handed on");

                // Each row: the camera's place before a frame, and after it.
                object[][] rows =
                {
                    new object[] {new Vector3(0f, 0f, -100f), new Vector3(0f, 0f, -39.641f), 20f, "too far out"},
                    new object[] {new Vector3(0f, 0f, -7f), new Vector3(0f, 0f, -15f), 5.7735f, "too near"},
                    new object[] {new Vector3(0f, 0f, 3f), new Vector3(0f, 0f, -15f), 5.7735f, "inside the box"},
                    new object[] {new Vector3(29f, -19f, -20f), new Vector3(18.453f, -11.340f, -20f), 8.6603f,
                                  "past a corner"},
                };
                foreach (object[] row in rows)
                {
                    view.Camera.transform.position = (Vector3)row[0];
                    Host.Frames(1);
                    Vector3 at = view.Camera.transform.position;
                    Check.True((at - (Vector3)row[1]).magnitude < 2e-3f, row[3] + ": at " + at);
                    Check.True(Near((float)row[2], overlay.orthographicSize, 1e-3f),
                               row[3] + ": orthographic size " + overlay.orthographicSize);
                }
            }
        }

        [Test]
        public static void AViewWiderThanTheBoxIsPushedFromBothSidesInOneFrame()
        {
            using (ViewScene view = new ViewScene(new Vector3(1f, 0f, -15f), 4f / 3f))
            {
                Frame(view, Vector3.zero, new Vector3(5f, 20f, 5f));
                Host.Frames(1);
                Check.True(Near(-1f, view.Camera.transform.position.x, 1e-3f),
                           "x 1 to -1: " + view.Camera.transform.position.x);
            }
        }

        [Test]
        public static void AFrozenFramingStillZoomsButDoesNotPan()
        {
            using (ViewScene view = new ViewScene(new Vector3(0f, 0f, -150f), 1.5f))
            {
                Frame(view, Vector3.zero, new Vector3(140f, 95f, 10f));
                Host.Frames(1);
                foreach (bool frozen in new[] {false, true})
                {
                    view.Camera.transform.position = new Vector3(0f, 0f, -150f);
                    Host.Frames(1);
                    CameraFraming.Frozen = frozen;
                    Host.TouchDown(1, 480f, 320f);
                    Host.Frames(1);
                    Host.TouchMove(1, 544f, 320f);
                    Host.Frames(1);
                    Host.TouchUp(1, 544f, 320f);
                    Host.Frames(2);
                    float x = view.Camera.transform.position.x;
                    Check.True(frozen ? x == 0f : Near(-13.856f, x, 1e-2f), "frozen " + frozen + ": x " + x);
                    Host.ScrollWheel(1f);
                    Host.Frames(1);
                    Check.True(Near(-149f, view.Camera.transform.position.z, 1e-3f),
                               "frozen " + frozen + ": a notch zooms in by 0.1 x 10");
                }
            }
        }

        // The pause menu lies over the level: a drag, a pinch or the wheel
        // on it leaves the level's camera where it stood, and once the game
        // runs again the same input moves it.
        [Test]
        public static void WhilePausedNeitherDragNorPinchNorWheelMovesTheLevelsCamera()
        {
            PhoneLevel.WithTutorialDone(() =>
            {
                foreach (string input in new[] {"drag", "pinch", "wheel"})
                {
                    foreach (bool paused in new[] {true, false})
                    {
                        Host.LoadLevel("Chapter00");
                        Host.Frames(2);
                        HudDisplay hud = HudDisplay.Instance;
                        if (paused)
                            hud.SetPaused();
                        Host.Frames(1);
                        Check.True(hud.pausedSign.enabled == paused, input + ": the pause menu shown " + paused);
                        Transform camera = Camera.main.transform;
                        Vector3 before = camera.position;
                        if (input == "drag")
                        {
                            Host.TouchDown(0, 200f, 160f);
                            Host.Frames(1);
                            for (int step = 1; step <= 4; ++step)
                            {
                                Host.TouchMove(0, 200f + 20f * step, 160f + 5f * step);
                                Host.Frames(1);
                            }
                            Host.TouchUp(0, 280f, 180f);
                        }
                        else if (input == "pinch")
                        {
                            Host.TouchDown(0, 200f, 160f);
                            Host.TouchDown(1, 280f, 160f);
                            Host.Frames(1);
                            for (int step = 1; step <= 4; ++step)
                            {
                                Host.TouchMove(0, 200f - 10f * step, 160f);
                                Host.TouchMove(1, 280f + 10f * step, 160f);
                                Host.Frames(1);
                            }
                            Host.TouchUp(0, 160f, 160f);
                            Host.TouchUp(1, 320f, 160f);
                        }
                        else
                            Host.ScrollWheel(3f);
                        Host.Frames(2);
                        float moved = (camera.position - before).magnitude;
                        Check.True(paused ? moved == 0f : moved > 1f,
                                   input + (paused ? " while paused" : " while running") + ": moved " + moved);
                        hud.SetNormalSpeed();
                    }
                }
            });
        }

        [Test]
        public static void WithoutBoundsTheFramingLogsOnceAndStaysStill()
        {
            using (ViewScene view = new ViewScene(new Vector3(0f, 0f, -500f), 1.5f))
            {
                List<string> errors = LogRecorder.CaptureErrors(() =>
                {
                    view.Camera.gameObject.AddComponent<CameraFraming>();
                    Host.Frames(3);
                });
                Check.Equal(1, errors.Count, "one error: " + string.Join(" / ", errors.ToArray()));
                Check.Equal(-500f, view.Camera.transform.position.z, "not moved");
            }
        }

        [Test]
        public static void AChaptersCameraStartsInsideItsFieldAndStaysThere()
        {
            Host.LoadLevel("Chapter00");
            Host.Frames(2);
            CameraFraming framing = Camera.main.GetComponent<CameraFraming>();
            Check.True(framing != null && framing.Bounds.gameObject.layer == 2, "framed by the field on layer 2");
            // 3:2 at 60 degrees over extents (140, 95, 10): min(161.66, 164.54).
            Check.True(Near(161.66f, framing.MaxDistance, 2e-2f), "farthest distance " + framing.MaxDistance);
            Check.Equal(new Vector3(0f, 0f, -150f), Camera.main.transform.position, "the camera where it stood");
            Check.True(TouchInput.Instance.gameObject.name == Services.TouchInput, "the level's touch companion");
        }
    }
}
