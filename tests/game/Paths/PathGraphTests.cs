using System;
using System.Collections.Generic;
using NivexEngine;
using Object = NivexEngine.Object;
using NivexTests;

namespace NivexGameTests.Paths
{
    public static class PathGraphTests
    {
        [Test]
        public static void LinksStaySymmetricAndADestroyedNodeLeavesItsNeighbours()
        {
            using (PathScene scene = new PathScene("A 0 0, B 1 0, C 2 0", "A-B, A-C"))
            {
                Check.Equal("B-C", PathScene.Names(scene["A"].Links), "A's links in order");
                scene["A"].Connect(scene["B"], true);
                Check.Equal("B-C", PathScene.Names(scene["A"].Links), "a second connect adds nothing");
                scene["B"].Connect(scene["C"], false);
                Check.True(scene["B"].Contains(scene["C"]) && !scene["C"].Contains(scene["B"]), "a one-sided connect");

                scene["A"].Disconnect(scene["B"], true);
                Check.Equal("C", PathScene.Names(scene["A"].Links), "A without B");
                Check.Equal("C", PathScene.Names(scene["B"].Links), "B without A");

                Object.DestroyImmediate(scene["C"].gameObject);
                Check.Equal(0, scene["A"].Links.Length, "C left A");
            }
        }

        [Test]
        public static void TheInstanceBelongsToTheNodesItHolds()
        {
            using (PathScene scene = new PathScene("A 0 0, B 1 0", "A-B"))
            {
                PathGraph first = PathGraph.Instance;
                Check.True(first == PathGraph.Instance, "kept while its nodes live");
                Check.Equal("A-B", PathScene.Names(first.FindPath(scene["A"], scene["B"]).Nodes), "the first request builds the graph");
                PathNode late = scene.Add("Late", new Vector3(2, 0, 0));
                late.Index = 2;
                Check.True(first == PathGraph.Instance, "a node added later is not seen until a rebuild");
                Object.DestroyImmediate(late.gameObject);
                Check.True(first == PathGraph.Instance, "a node it never held changes nothing");
                Object.DestroyImmediate(scene["B"].gameObject);
                PathGraph second = PathGraph.Instance;
                Check.True(first != second, "a destroyed node ends the graph");
                Check.Equal(1, second.Nodes.Length, "the new graph has the node left");
            }
            PathGraph held = PathGraph.Instance;
            Check.Equal(0, held.Nodes.Length, "no nodes left");
            using (PathScene scene = new PathScene("A 0 0, B 1 0", "A-B"))
            {
                Check.True(PathGraph.Instance != held, "an empty graph is built anew at the next request");
                held = PathGraph.Instance;
                Host.LoadLevel(Scenes.Menu);
                Check.True(PathGraph.Instance != held && PathGraph.Instance.Nodes.Length == 0, "a level load ends the graph of the last level");
            }
        }

        [Test]
        public static void ATableNeverFilledAnswersWithoutCrashing()
        {
            using (PathScene scene = new PathScene("A 0 0, B 3 4", "A-B"))
            {
                PathGraph graph = PathGraph.Instance;
                Check.True(!graph.Table.HasRoute(scene["A"], scene["B"]), "HasRoute on an empty table");
                float distance = 0f;
                List<string> log = LogRecorder.Capture(() => distance = graph.Distance(scene["A"], scene["B"]));
                PathScene.Near(5f, distance, "Distance fills the table first");
                Check.True(graph.Table.Filled, "filled");
                Check.True(log.Exists(line => line.StartsWith("Path table: 4 pairs")), "the fill logs its pair count: " + string.Join(" / ", log.ToArray()));
                Check.Equal("Path table: a route needs two nodes, not (none) and B",
                            Check.Throws<InvalidOperationException>(() => graph.Table.HasRoute(null, scene["B"]), "an absent node").Message,
                            "the refusal names both ends");
            }
        }

        [Test]
        public static void RegisteredRoutesAnswerSegmentsWithAWarning()
        {
            using (PathScene scene = new PathScene("A 0 0, B 1 0, C 2 0", "A-B, B-C"))
            {
                PathGraph graph = scene.Rebuild();
                PathRoute route = graph.FindPath(scene["A"], scene["C"]);
                graph.Table.Register(route);
                PathSegment back = null;
                List<string> log = LogRecorder.Capture(() => back = graph.GetSegment(scene["C"], scene["A"]));
                Check.True(back.Route == route, "the registered route, not a new search");
                Check.Equal("C>B>A>", back.ToString(), "walked back");
                Check.Equal(1, log.Count, "one warning");
            }
        }

        // An index out of range and a second node on one index are left out
        // with one error each (which of two twins comes second is the scene's
        // order); an empty link is reported and skipped.
        [Test]
        public static void NodesBreakingTheNumberingAreLeftOutOfEverySearch()
        {
            using (PathScene scene = new PathScene("A 0 0, B 10 0, C 20 0, D 30 0", "A-B, B-C, C-D"))
            {
                PathNode stray = scene.Add("Stray", new Vector3(10, 5, 0));
                stray.Index = 9;
                PathNode[] twins = { scene.Add("TwinA", new Vector3(0, 5, 0)), scene.Add("TwinB", new Vector3(0, -5, 0)) };
                foreach (PathNode twin in twins)
                {
                    twin.Index = 4;
                    scene["A"].Connect(twin, true);
                }
                scene["A"].Connect(stray, true);
                scene["D"].Links = new[] { scene["C"], null };

                PathGraph graph = null;
                List<string> errors = LogRecorder.CaptureErrors(() => graph = scene.Rebuild());
                Check.Equal(3, errors.Count, "one error per fault: " + string.Join(" / ", errors.ToArray()));
                Check.True(errors.Exists(line => line.Contains("Stray") && line.Contains("9")), "the index out of range, named");
                PathNode kept = graph.Nodes[4].Node;
                PathNode leftOut = kept == twins[0] ? twins[1] : twins[0];
                Check.True(errors.Exists(line => line.Contains(leftOut.name + " has")), "the second node on an index, named");
                Check.True(errors.Exists(line => line.Contains(" D ")), "the empty link, named");
                Check.Equal("A-B-C-D", PathScene.Names(graph.FindPath(scene["A"], scene["D"]).Nodes), "the rest routes");
                Check.Equal("D-C-B-A", PathScene.Names(graph.FindPath(scene["D"], scene["A"]).Nodes), "past the empty link");
                Check.Equal("D-C-B-A-" + kept.name, PathScene.Names(graph.FindPath(scene["D"], kept).Nodes), "the twin kept routes");
                Check.True(graph.FindPath(scene["A"], leftOut) == null && graph.FindPath(stray, scene["A"]) == null, "left-out nodes route nowhere");
            }
        }

        [Test]
        public static void ANodeConvertsOnlyToTheEngineObjectType()
        {
            using (PathScene scene = new PathScene("A 0 0", ""))
            {
                IConvertible node = scene["A"];
                Check.True(node.ToType(typeof(Object), null) == (object)scene["A"], "to the engine object type: itself");
                Check.Throws<InvalidCastException>(() => node.ToType(typeof(Component), null), "any other type");
                Check.Throws<NotImplementedException>(() => node.ToInt32(null), "a number");
                Check.Throws<NotImplementedException>(() => node.GetTypeCode(), "the type code");
                Check.Equal(scene["A"].GetInstanceID(), scene["A"].GetHashCode(), "hash");
            }
        }
    }
}
