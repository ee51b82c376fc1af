using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using NivexGameTests.Units;

namespace NivexGameTests.Paths
{
    // A unit of speed 8 at 1/32 s a frame moves 0.25 a frame, on the line
    // N0 .. N3 at x 0, 10, 20, 30 unless a test says otherwise.
    public static class PathFollowerTests
    {
        const string Line = "N0 0 0, N1 10 0, N2 20 0, N3 30 0";
        const string LineLinks = "N0-N1, N1-N2, N2-N3";

        static TestUnit UnitOn(PathScene scene, string node, float speed, bool guard)
        {
            Host.SetFrameTime(1f / 32f);
            // The first frame after a level load may still run at its old length.
            Host.Frames(1);
            TestUnit unit = new TestUnit("walk 0.5, run 0.5, idle 0.5", speed, guard);
            unit.Follower.SetPosition(scene[node].Position);
            return unit;
        }

        static PathPosition On(PathScene scene, string from, string to, float offset)
        {
            PathPosition position = new PathPosition(scene[from]) { To = scene[to] };
            position.SetOffset(offset);
            return position;
        }

        static float X(TestUnit unit)
        {
            return unit.Root.transform.position.x;
        }

        [Test]
        public static void ASegmentIsWalkedAtTheUnitsSpeedWithoutAnArrival()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N0", 8f, false))
            {
                PathGraph graph = scene.Rebuild();
                int arrivals = 0;
                unit.Follower.Arrived += (sender, arguments) => arrivals++;
                unit.Follower.FollowSegment(graph.GetSegment(scene["N0"], scene["N3"]));
                Check.Equal(0f, X(unit), "nothing moves in the order's frame");
                Check.Equal(4, unit.Follower.Mode, "following a segment");
                for (int frame = 1; frame <= 120; ++frame)
                {
                    Host.Frames(1);
                    if (frame % 20 == 0 || frame == 41)
                        PathScene.Near(0.25f * frame, X(unit), "x after frame " + frame);
                    if (frame == 119)
                        Check.True(unit.Follower.Moving, "still moving before the last step");
                }
                Check.Equal(30f, X(unit), "on N3 after frame 120");
                Check.True(!unit.Follower.Moving, "and done");
                Host.Frames(3);
                Check.Equal(0, arrivals, "a segment walk raises no Arrived");
            }
        }

        [Test]
        public static void GoToWalksToAPositionAndArrivesOnceTheFrameAfter()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N0", 8f, false))
            {
                scene.Rebuild();
                List<int> arrivals = new List<int>();
                int start = Time.frameCount;
                unit.Follower.Arrived += (sender, arguments) => arrivals.Add(Time.frameCount - start);
                unit.Follower.GoTo(On(scene, "N2", "N3", 0.5f));
                Check.Equal(3, unit.Follower.Mode, "going to a position");
                Host.Frames(100);
                PathScene.Near(25f, X(unit), "at 25 after frame 100");
                Check.Equal(0, arrivals.Count, "not yet arrived");
                Host.Frames(5);
                Check.Equal("101", string.Join(",", arrivals.ConvertAll(f => f.ToString()).ToArray()), "one arrival, in frame 101");
                Check.Equal(5, unit.Follower.Mode, "idle again");
                Check.True(!unit.Follower.Moving, "not moving");
            }
        }

        [Test]
        public static void AStepThatWouldOvershootLandsOnTheNode()
        {
            using (PathScene scene = new PathScene("A 0 0, B 1.1 0", "A-B"))
            using (TestUnit unit = UnitOn(scene, "A", 8f, false))
            {
                scene.Rebuild();
                unit.Follower.GoToNode(scene["B"]);
                Host.Frames(4);
                PathScene.Near(1f, X(unit), "four whole steps");
                Host.Frames(1);
                Check.Equal(scene["B"].transform.position, unit.Root.transform.position, "exactly on B in frame 5");
                Check.Equal(1.1f, X(unit), "not a hair short");
            }
        }

        [Test]
        public static void GoToComparesWhereTheUnitStandsNow()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N0", 8f, false))
            {
                scene.Rebuild();
                int arrivals = 0;
                unit.Follower.Arrived += (sender, arguments) => arrivals++;
                unit.Follower.GoTo(scene["N0"].Position);
                Host.Frames(3);
                Check.Equal(0, arrivals, "its own position: nothing happens");
                Check.Equal(5, unit.Follower.Mode, "no order ran");

                unit.Follower.GoToNode(scene["N1"]);
                Host.Frames(45);
                PathScene.Near(10f, X(unit), "walked to N1");
                unit.Follower.GoTo(scene["N0"].Position);
                Host.Frames(45);
                PathScene.Near(0f, X(unit), "back to the last placement point");
                Check.Equal(1, arrivals, "and arrived there");
            }
        }

        [Test]
        public static void TheUnitMovesOnlyWhileAMovingClipPlaysAndAtItsUnitsSpeed()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N0", 8f, false))
            {
                scene.Rebuild();
                unit.Follower.GoToNode(scene["N3"]);
                Host.Frames(4);
                PathScene.Near(1f, X(unit), "0.25 a frame");
                unit.Animation.Stop("walk");
                Host.Frames(4);
                PathScene.Near(1f, X(unit), "no moving clip: frozen");
                Check.True(unit.Follower.Moving, "while the walk still waits");
                unit.Animation.Play("run");
                Host.Frames(4);
                PathScene.Near(2f, X(unit), "run moves again");
                unit.Unit.Speed = 4f;
                Host.Frames(4);
                PathScene.Near(2.5f, X(unit), "0.125 a frame from the next frame on");
            }
        }

        [Test]
        public static void APatrolWalksBetweenItsEndsStartingTowardsTheSecondOnATie()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N1", 8f, true))
            {
                scene.Rebuild();
                BuildSpot spot = (BuildSpot)new GameObject("Spot").AddComponent(typeof(BuildSpot));
                try
                {
                    spot.AreaEnds = new[] { On(scene, "N0", "N1", 0.5f), On(scene, "N1", "N2", 0.5f) };
                    ((GuardUnit)unit.Unit).Spot = spot;
                    List<float> ends = new List<float>();
                    unit.Follower.Arrived += (sender, arguments) => ends.Add(X(unit));
                    unit.Follower.StartPatrol(spot);
                    Check.Equal(0, unit.Follower.Mode, "patrolling");
                    // 5 units to the first end, then 10 to each next: 20 and 40 frames.
                    Host.Frames(130);
                    Check.Equal("15,5,15", string.Join(",", ends.ConvertAll(x => Mathf.Round(x).ToString()).ToArray()),
                                "15 first (equal distances), then 5, and on");
                    Check.Equal(0, unit.Follower.Mode, "still patrolling");
                    unit.Follower.Stop();
                    Host.Frames(60);
                    Check.Equal(3, ends.Count, "Stop ends the patrol");
                }
                finally
                {
                    NivexEngine.Object.DestroyImmediate(spot.gameObject);
                }
            }
        }

        [Test]
        public static void AChaseEndsOnTheQuarryWithoutAnArrival()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit chaser = UnitOn(scene, "N0", 8f, false))
            using (TestUnit quarry = new TestUnit("walk 0.5", 8f, false))
            {
                scene.Rebuild();
                quarry.Follower.SetPosition(On(scene, "N1", "N2", 0.5f));
                int arrivals = 0;
                chaser.Follower.Arrived += (sender, arguments) => arrivals++;
                chaser.Follower.Chase(quarry.Unit);
                Host.Frames(50);
                PathScene.Near(12.5f, X(chaser), "0.25 a frame along the road");
                Host.Frames(20);
                Check.Equal(quarry.Root.transform.position, chaser.Root.transform.position, "on the quarry at 15");
                Check.Equal(0, arrivals, "a chase ends without Arrived");
                Check.True(chaser.Follower.Moving, "and leaves Moving as it was");
            }
        }

        [Test]
        public static void FacingMirrorsTheModelOnceAndBack()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N1", 8f, false))
            {
                unit.Model.localPosition = new Vector3(2f, 0f, 0f);
                unit.Follower.Face(scene["N0"]);
                unit.Follower.Face(scene["N0"]);
                PathScene.Near(new Vector3(0f, 180f, 0f), unit.Model.rotation.eulerAngles, "turned left once");
                PathScene.Near(-2f, unit.Model.localPosition.x, "its offset mirrored once");
                unit.Follower.Face(scene["N2"]);
                Check.Equal(Quaternion.identity, unit.Model.rotation, "turned back right");
                PathScene.Near(2f, unit.Model.localPosition.x, "and its offset restored");
            }
        }

        [Test]
        public static void AnIncompleteFollowerOrAnArrivalNobodyHearsIsLogged()
        {
            using (PathScene scene = new PathScene(Line, LineLinks))
            using (TestUnit unit = UnitOn(scene, "N0", 8f, false))
            {
                List<string> errors = LogRecorder.CaptureErrors(() => unit.Follower.RaiseArrived());
                Check.Equal(1, errors.Count, "one error line");
                Check.True(errors[0].StartsWith("Unit:"), "naming the unit: " + errors[0]);

                GameObject bare = new GameObject("Bare");
                try
                {
                    PathFollower follower = null;
                    errors = LogRecorder.CaptureErrors(() => follower = (PathFollower)bare.AddComponent(typeof(PathFollower)));
                    Check.Equal(1, errors.Count, "one line at Awake");
                    Check.True(errors[0].Contains("Unit"), "saying what is missing: " + errors[0]);
                    scene.Rebuild();
                    errors = LogRecorder.CaptureErrors(() =>
                    {
                        follower.GoToNode(scene["N3"]);
                        follower.GoTo(scene["N2"].Position);
                        Host.Frames(5);
                    });
                    Check.Equal(0, errors.Count, "orders are ignored quietly");
                    Check.Equal(Vector3.zero, bare.transform.position, "and it never moves");
                }
                finally
                {
                    NivexEngine.Object.DestroyImmediate(bare);
                }
            }
        }
    }
}
