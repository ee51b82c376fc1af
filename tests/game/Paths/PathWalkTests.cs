using System.Collections.Generic;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Paths
{
    public static class PathWalkTests
    {
        const string Fork = "N0 0 0, N1 10 0, N2 20 0, N3 20 10, N4 10 10";
        const string Line = "N0 0 0, N1 10 0, N2 20 0, N3 30 0";

        static PathPosition On(PathScene scene, string from, string to, float offset)
        {
            PathPosition position = new PathPosition(scene[from]) { To = scene[to] };
            position.SetOffset(offset);
            return position;
        }

        [Test]
        public static void AWalkTakesTheFirstOtherLinkAndStopsAtADeadEndOnlyWithDistanceLeft()
        {
            using (PathScene scene = new PathScene(Fork, "N0-N1, N1-N2, N1-N4, N2-N3"))
            {
                PathGraph graph = scene.Rebuild();
                PathScene.Near(new Vector3(15, 0, 0), graph.Walk(scene["N0"], scene["N1"], 15).Position, "on past N1 to N2");
                PathPosition toDeadEnd = graph.Walk(scene["N1"], scene["N2"], 25);
                Check.Equal("N2>N3@1", PathScene.Describe(toDeadEnd), "the dead end N3 reached with 5 left");
                PathScene.Near(new Vector3(20, 4, 0), graph.Walk(scene["N2"], scene["N3"], 4).Position, "inside the dead-end edge");
                PathScene.Near(new Vector3(0, 0, 0), graph.Walk(scene["N0"], scene["N1"], 0).Position, "no distance");
            }
            using (PathScene scene = new PathScene(Fork, "N0-N1, N1-N4, N1-N2, N2-N3"))
            {
                PathPosition beside = scene.Rebuild().Walk(scene["N0"], scene["N1"], 15);
                Check.Equal("N1>N4@0.5", PathScene.Describe(beside), "a walk ending inside the edge to a dead end stays inside it");
            }
        }

        [Test]
        public static void AWalkThatCannotEndAnswersAtOnce()
        {
            using (PathScene scene = new PathScene("Pin 0 0, Twin 0 0, Spur 5 0", "Spur-Pin, Pin-Twin"))
            {
                PathGraph graph = scene.Rebuild();
                PathPosition stuck = new PathPosition();
                Check.Equal(0, LogRecorder.CaptureErrors(() => stuck = graph.Walk(scene["Pin"], scene["Twin"], 3)).Count, "a dead end is no error");
                Check.Equal("Pin>Twin@1", PathScene.Describe(stuck), "a zero-length dead end");
                foreach (float endless in new[] { float.PositiveInfinity, float.NaN })
                {
                    PathPosition at = new PathPosition();
                    List<string> errors = LogRecorder.CaptureErrors(() => at = graph.Walk(scene["Spur"], scene["Pin"], endless));
                    Check.Equal("Spur>Spur@0", PathScene.Describe(at), endless + ": the start node");
                    Check.Equal(1, errors.Count, endless + ": one error");
                    Check.True(errors[0].Contains("Spur"), "the error names the start: " + errors[0]);
                }
            }
        }

        [Test]
        public static void ASegmentOverARouteStartingAtItsEndWalksBackwards()
        {
            using (PathScene scene = new PathScene(Line, "N0-N1, N1-N2, N2-N3"))
            {
                PathRoute route = scene.Rebuild().FindPath(scene["N0"], scene["N3"]);
                PathSegment back = route.GetSegment(scene["N3"], scene["N0"]);
                Check.True(back.Reversed, "reversed");
                Check.Equal(4, back.Count, "count");
                List<string> walked = new List<string>();
                while (back.MoveNext())
                    walked.Add(back.Current.name);
                Check.Equal("N2 N1 N0", string.Join(" ", walked.ToArray()), "walked from N3");
                Check.True(back.IsBefore(scene["N2"], scene["N1"]) && !back.IsBefore(scene["N1"], scene["N2"]), "IsBefore in walking order");
                Check.True(!route.GetSegment(scene["N0"], scene["N3"]).Reversed, "the found direction");
                Check.True(!route.GetSegment(scene["N0"], scene["N0"]).Reversed, "a one-node stretch");

                PathScene.Near(30f, back.Length, "length");
                scene["N1"].transform.position = new Vector3(10, 50, 0);
                PathScene.Near(30f, back.Length, "measured once");
            }
        }

        [Test]
        public static void ReversingARouteSwapsTheValuesItsListNodesHold()
        {
            using (PathScene scene = new PathScene("a 0 0, b 1 0, c 2 0, d 3 0, e 4 0", ""))
            {
                PathRoute route = new PathRoute();
                foreach (string name in new[] { "a", "b", "c", "d", "e" })
                    route.Add(scene[name]);
                LinkedListNode<PathNode> second = route.FirstListNode.Next;
                route.Reverse();
                Check.Equal("e-d-c-b-a", PathScene.Names(route.Nodes), "reversed");
                Check.True(second.Value == scene["d"], "b's list node now holds d");
                Check.True(route.FirstListNode.Next == second, "the list node stayed in place");
            }
        }

        [Test]
        public static void PositionsAreEqualByPointAlone()
        {
            using (PathScene scene = new PathScene(Line, "N0-N1, N1-N2, N2-N3"))
            {
                PathPosition endOfFirst = On(scene, "N0", "N1", 1f);
                PathPosition startOfSecond = On(scene, "N1", "N2", 0f);
                Check.True(endOfFirst == startOfSecond, "one point on two edges");
                Check.True(!endOfFirst.SameEdgeEitherWay(startOfSecond), "on different edges");
                Check.True(On(scene, "N1", "N2", 0.5f) != On(scene, "N1", "N2", 0.6f), "two points of one edge");

                PathPosition reversed = On(scene, "N1", "N2", 0.25f).Reversed;
                Check.Equal("N2>N1@0.75", PathScene.Describe(reversed), "reversed");
                Check.True(reversed.SameEdgeEitherWay(On(scene, "N1", "N2", 0f)) && !reversed.SameEdge(On(scene, "N1", "N2", 0f)), "same edge the other way");
                PathPosition byDistance = new PathPosition(scene["N1"]) { To = scene["N2"] };
                byDistance.SetDistance(2.5f);
                Check.Equal("N1>N2@0.25", PathScene.Describe(byDistance), "SetDistance sets the offset");
                PathScene.Near(new Vector3(12.5f, 0, 0), byDistance.Position, "and the point");
            }
        }

        // From (N1->N2, 0.25) on the segment N0..N3 of the line x 0..30.
        [Test]
        public static void AdvanceMovesAlongTheSegmentEitherWayAndStopsAtItsEnd()
        {
            using (PathScene scene = new PathScene(Line, "N0-N1, N1-N2, N2-N3"))
            {
                PathGraph graph = scene.Rebuild();
                PathSegment segment = graph.GetSegment(scene["N0"], scene["N3"]);
                segment.MoveNext();
                object[][] moves =
                {
                    new object[] { 10f, "N2>N3@0.25" },
                    new object[] { -10f, "N1>N0@0.75" },
                    new object[] { 5f, "N1>N2@0.75" },
                    new object[] { 25f, "N3>N3@0" },
                };
                List<string> errors = LogRecorder.CaptureErrors(() =>
                {
                    foreach (object[] move in moves)
                    {
                        PathPosition moved = graph.Advance(segment, (float)move[0], On(scene, "N1", "N2", 0.25f));
                        Check.Equal((string)move[1], PathScene.Describe(moved), "by " + move[0]);
                    }
                    Check.Equal("N3>N3@0", PathScene.Describe(graph.Advance(segment, 5f, scene["N3"].Position)), "from the last node: that node");
                    Check.Equal("N1>N2@0.5", PathScene.Describe(graph.Advance(segment, 5f, scene["N1"].Position)), "from a node on the segment");
                });
                Check.Equal(0, errors.Count, "all on the segment");
                Check.Equal("N1", segment.Current.name, "the caller's cursor stays");

                PathSegment firstEdge = graph.GetSegment(scene["N0"], scene["N1"]);
                errors = LogRecorder.CaptureErrors(() => graph.Advance(firstEdge, 1f, On(scene, "N2", "N3", 0.5f)));
                Check.Equal(1, errors.Count, "a position off the segment is one error");
            }
        }

        [Test]
        public static void ASegmentFromAPositionStartsBeyondItsEdgeUnlessTheEdgeIsKept()
        {
            using (PathScene scene = new PathScene(Line, "N0-N1, N1-N2, N2-N3"))
            {
                PathGraph graph = scene.Rebuild();
                PathPosition between = On(scene, "N1", "N2", 0.5f);
                PathSegment ahead = graph.SegmentFrom(between, scene["N3"]);
                Check.Equal("N2", ahead.Current.name, "the walk to N3 starts at N2");
                Check.Equal("N2>N3>", ahead.ToString(), "and does not walk back to N1");

                PathSegment kept = graph.SegmentFrom(between, scene["N0"], true);
                Check.Equal("N2>N1>N0>", kept.ToString(), "keeping the edge, the walk to N0 starts at N2 and turns back");
                Check.Equal("N2", kept.Current.name, "cursor");
                Check.Equal("N1>N0>", graph.SegmentFrom(between, scene["N0"]).ToString(), "without keeping it, from N1");

                PathPosition target = On(scene, "N2", "N3", 0.5f);
                Check.Equal("N2>N3>", graph.SegmentToward(between, target).ToString(), "toward a position: through both its ends");
            }
        }
    }
}
