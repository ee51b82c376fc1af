using System.Text;
using NivexEngine;
using NivexTests;

namespace NivexGameTests.Paths
{
    // What bench/GamePathBench.cpp measures: the graph's search corner to
    // corner over a square grid of nodes 10 apart, against a plain
    // binary-heap Dijkstra over int arrays of the same grid, and a rebuild
    // of a 4 x 4 grid (16 nodes, 256 pairs).
    public static class PathBenchTargets
    {
        const int Spacing = 10;

        static PathScene scene;
        static PathGraph graph;
        static int side;

        // The grid as adjacency arrays: node i's neighbours are
        // targets[offsets[i] .. offsets[i + 1]), each `weights` apart.
        static int[] offsets, targets, weights, distances, heap, heapKeys;

        public static void MakeGrid(int gridSide)
        {
            Drop();
            side = gridSide;
            StringBuilder points = new StringBuilder();
            StringBuilder links = new StringBuilder();
            for (int y = 0; y < side; y++)
            {
                for (int x = 0; x < side; x++)
                {
                    points.Append(Name(x, y)).Append(' ').Append(x * Spacing).Append(' ').Append(y * Spacing).Append(", ");
                    if (x + 1 < side)
                        links.Append(Name(x, y)).Append('-').Append(Name(x + 1, y)).Append(", ");
                    if (y + 1 < side)
                        links.Append(Name(x, y)).Append('-').Append(Name(x, y + 1)).Append(", ");
                }
            }
            scene = new PathScene(points.ToString(), links.ToString());
            graph = PathGraph.Instance;
            MakeArrays();
        }

        public static int FindCornerToCorner()
        {
            return graph.FindPath(scene[Name(0, 0)], scene[Name(side - 1, side - 1)]).Count;
        }

        public static int DijkstraCornerToCorner()
        {
            int count = side * side;
            for (int i = 0; i < count; i++)
                distances[i] = int.MaxValue;
            int heapCount = 0;
            distances[0] = 0;
            HeapPush(ref heapCount, 0, 0);
            int goal = count - 1;
            while (heapCount > 0)
            {
                int key = heapKeys[0];
                int node = HeapPop(ref heapCount);
                if (key > distances[node])
                    continue;
                if (node == goal)
                    return key;
                for (int e = offsets[node]; e < offsets[node + 1]; e++)
                {
                    int next = targets[e];
                    int cost = key + weights[e];
                    if (cost < distances[next])
                    {
                        distances[next] = cost;
                        HeapPush(ref heapCount, next, cost);
                    }
                }
            }
            return -1;
        }

        public static void RebuildGrid()
        {
            PathGraph.Rebuild();
        }

        public static void Drop()
        {
            if (scene != null)
                scene.Dispose();
            scene = null;
            graph = null;
        }

        static string Name(int x, int y)
        {
            return "G" + x + "_" + y;
        }

        static void MakeArrays()
        {
            int count = side * side;
            offsets = new int[count + 1];
            targets = new int[count * 4];
            weights = new int[count * 4];
            distances = new int[count];
            heap = new int[count * 4];
            heapKeys = new int[count * 4];
            int edges = 0;
            for (int i = 0; i < count; i++)
            {
                offsets[i] = edges;
                int x = i % side, y = i / side;
                foreach (int[] step in new[] { new[] { -1, 0 }, new[] { 1, 0 }, new[] { 0, -1 }, new[] { 0, 1 } })
                {
                    int nx = x + step[0], ny = y + step[1];
                    if (nx < 0 || ny < 0 || nx >= side || ny >= side)
                        continue;
                    targets[edges] = ny * side + nx;
                    weights[edges] = Spacing;
                    edges++;
                }
            }
            offsets[count] = edges;
        }

        static void HeapPush(ref int count, int node, int key)
        {
            int i = count++;
            heap[i] = node;
            heapKeys[i] = key;
            while (i > 0)
            {
                int parent = (i - 1) / 2;
                if (heapKeys[parent] <= heapKeys[i])
                    break;
                Swap(i, parent);
                i = parent;
            }
        }

        static int HeapPop(ref int count)
        {
            int top = heap[0];
            count--;
            heap[0] = heap[count];
            heapKeys[0] = heapKeys[count];
            int i = 0;
            while (true)
            {
                int left = 2 * i + 1, right = left + 1, least = i;
                if (left < count && heapKeys[left] < heapKeys[least])
                    least = left;
                if (right < count && heapKeys[right] < heapKeys[least])
                    least = right;
                if (least == i)
                    return top;
                Swap(i, least);
                i = least;
            }
        }

        static void Swap(int a, int b)
        {
            int node = heap[a];
            heap[a] = heap[b];
            heap[b] = node;
            int key = heapKeys[a];
            heapKeys[a] = heapKeys[b];
            heapKeys[b] = key;
        }
    }
}
