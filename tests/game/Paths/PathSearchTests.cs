using System;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Paths
{
    public static class PathSearchTests
    {
        // Each row's route is what the graph's own open list gives; a textbook
        // A* (or a heap that re-sorts, or a search that never reopens a closed
        // node) finds the route named in `textbook` instead.
        sealed class SearchCase
        {
            public string Name, Points, Links, Route, Textbook;
            public float Length;
            public Action<PathScene, PathGraph> Also;
        }

        static readonly SearchCase[] SearchCases =
        {
            new SearchCase
            {
                Name = "a first reach is queued by its estimate alone",
                Points = "S 0 0, G 8 0, A 4 -3, B 8 4", Links = "S-A, S-B, A-G, B-G",
                Route = "S-B-G", Length = 12.944f, Textbook = "S-A-G",
            },
            new SearchCase
            {
                Name = "equal estimates: the first listed link",
                Points = "S 0 0, P 4 3, Q 4 -3, G 8 0", Links = "S-P, S-Q, P-G, Q-G",
                Route = "S-P-G", Length = 10f, Textbook = "either",
            },
            new SearchCase
            {
                Name = "equal estimates, the other link listed first",
                Points = "S 0 0, P 4 3, Q 4 -3, G 8 0", Links = "S-Q, S-P, P-G, Q-G",
                Route = "S-Q-G", Length = 10f, Textbook = "either",
            },
            new SearchCase
            {
                Name = "an equal cost keeps the older parent",
                Points = "S 0 0, P 4 3, Q 4 -3, X 8 0, G 4 0", Links = "S-P, S-Q, P-X, Q-X, X-G",
                Route = "S-P-X-G", Length = 14f, Textbook = "S-Q-X-G with <=",
            },
            new SearchCase
            {
                Name = "an improved open entry is sifted up only",
                Points = "S 0 0, P 1 3, Q 4 -1, Z 0 -10, X 8 0, G 0 5", Links = "S-P, S-Q, S-Z, P-X, Q-X, X-G, Z-G",
                Route = "S-Q-X-G", Length = 17.680f, Textbook = "S-Z-G",
                Also = (scene, graph) =>
                    PathScene.Near(10.778f + 9.434f, graph.Nodes[scene["X"].Index].Priority, "X's priority after its improvement"),
            },
            new SearchCase
            {
                Name = "a closed node reached cheaper is pushed again",
                Points = "S 0 0, A 9 -3, B 3 3, C 6 0, D 6 8, G 10 0", Links = "S-A, S-B, A-C, B-C, C-D, D-G",
                Route = "S-B-C-D-G", Length = 25.430f, Textbook = "S-A-C-D-G",
                Also = (scene, graph) =>
                    PathScene.Near(30.674f, graph.Nodes[scene["G"].Index].Cost, "G keeps the cost of its first reach"),
            },
        };

        [Test]
        public static void TheSearchFollowsTheGraphsOwnOpenListOrder()
        {
            foreach (SearchCase row in SearchCases)
            {
                using (PathScene scene = new PathScene(row.Points, row.Links))
                {
                    PathGraph graph = scene.Rebuild();
                    PathRoute route = graph.FindPath(scene["S"], scene["G"]);
                    Check.Equal(row.Route, PathScene.Names(route.Nodes), row.Name + " (a textbook search gives " + row.Textbook + ")");
                    PathScene.Near(row.Length, route.GetSegment(scene["S"], scene["G"]).Length, row.Name + ": length");
                    if (row.Also != null)
                        row.Also(scene, graph);
                }
            }
        }

        [Test]
        public static void ARouteToItselfIsOneNodeAndAnUnreachableGoalIsNone()
        {
            using (PathScene scene = new PathScene("A 0 0, B 5 0, C 9 9", "A-B"))
            {
                PathGraph graph = scene.Rebuild();
                Check.Equal("A", PathScene.Names(graph.FindPath(scene["A"], scene["A"]).Nodes), "FindPath(A, A)");
                Check.True(graph.FindPath(scene["A"], scene["C"]) == null, "no route to C");
                Check.True(graph.GetSegment(scene["A"], scene["C"]) == null, "no segment to C");
                Check.Equal(3.4028235e38f, scene["A"].DistanceTo(scene["C"]), "DistanceTo an unreachable node");
                Check.Equal(3.4028235e38f, graph.Distance(scene["A"], scene["C"]), "the pair table's distance");
                Check.Equal(0f, graph.Distance(scene["A"], scene["A"]), "a node to itself");
            }
        }

        // On the loop A(0,0) B(10,0) C(10,10) D(0,5) the search is not always
        // shortest, and DistanceBetween tries three pairs of ends only.
        [Test]
        public static void PairDistancesOnALoopAreTheSearchsNotTheShortest()
        {
            using (PathScene scene = new PathScene("A 0 0, B 10 0, C 10 10, D 0 5", "A-B, B-C, C-D, D-A"))
            {
                PathGraph graph = scene.Rebuild();
                PathScene.Near(20f, graph.Distance(scene["A"], scene["C"]), "A to C goes by B");
                PathScene.Near(16.180f, graph.Distance(scene["C"], scene["A"]), "C to A goes by D");
                PathScene.Near(21.180f, graph.Distance(scene["D"], scene["B"]), "D to B: the tie takes C, listed first");

                PathPosition p = new PathPosition(scene["A"]) { To = scene["B"] };
                p.SetOffset(0.1f);
                PathPosition q = new PathPosition(scene["C"]) { To = scene["D"] };
                q.SetOffset(0.5f);
                PathScene.Near(24.590f, graph.DistanceBetween(p, q), "(A, D) is never tried; the true path is 11.590");
                PathScene.Near(24.590f, p.DistanceTo(q), "through the instance");
            }
        }

        [Test]
        public static void ARouteThroughWayPointsRepeatsEachJointNode()
        {
            using (PathScene scene = new PathScene("N0 0 0, N1 10 0, N2 20 0, N3 20 10, N4 10 10", "N0-N1, N1-N2, N1-N4, N2-N3"))
            {
                PathGraph graph = scene.Rebuild();
                PathRoute route = graph.FindPathThrough(scene["N0"], scene["N3"], new[] { scene["N4"] });
                Check.Equal("N0-N1-N4-N4-N1-N2-N3", PathScene.Names(route.Nodes), "legs joined");
                PathScene.Near(50f, route.GetSegment(scene["N0"], scene["N3"]).Length, "length");
                Check.Equal("N0-N1-N2-N3", PathScene.Names(graph.FindPathThrough(scene["N0"], scene["N3"], new PathNode[0]).Nodes),
                            "no way points: the plain search");
                Check.Equal("N0-N1-N4-N4-N1-N2-N3", PathScene.Names(graph.SegmentThrough(scene["N0"], scene["N3"], new[] { scene["N4"] }).Nodes),
                            "SegmentThrough");
            }
        }

        // The benchmark's baseline must measure the same work: on the grid
        // the search's route is a shortest one, as long as the baseline's.
        [Test]
        public static void OnAGridTheSearchAndTheBenchmarkBaselineAgree()
        {
            PathBenchTargets.MakeGrid(6);
            try
            {
                Check.Equal(11, PathBenchTargets.FindCornerToCorner(), "nodes on the search's route");
                Check.Equal(100, PathBenchTargets.DijkstraCornerToCorner(), "the baseline's length");
            }
            finally
            {
                PathBenchTargets.Drop();
            }
        }
    }
}
