using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using NivexEngine;
using Object = NivexEngine.Object;
using NivexTests;

namespace NivexGameTests.Paths
{
    // A small path graph made of real game objects for one test: nodes from
    // "S 0 0, G 8 0" (name, x, y), links from "S-A, A-G" in the order given,
    // indices numbered densely in node order. Disposing destroys the nodes,
    // so the next test's graph starts from an empty scene.
    public sealed class PathScene : IDisposable
    {
        readonly Dictionary<string, PathNode> nodes = new Dictionary<string, PathNode>();
        readonly List<GameObject> objects = new List<GameObject>();

        public PathScene(string points, string links)
        {
            foreach (string point in Split(points, ','))
            {
                string[] parts = Split(point, ' ');
                Vector3 at = new Vector3(Number(parts[1]), Number(parts[2]), 0f);
                Add(parts[0], at).Index = nodes.Count - 1;
            }
            foreach (string link in Split(links, ','))
            {
                string[] ends = link.Split('-');
                this[ends[0]].Connect(this[ends[1]], true);
            }
        }

        public PathNode this[string name] { get { return nodes[name]; } }

        // A node outside the dense numbering (its index is set by the caller).
        public PathNode Add(string name, Vector3 at)
        {
            GameObject node = new GameObject(name);
            node.transform.position = at;
            objects.Add(node);
            PathNode added = (PathNode)node.AddComponent(typeof(PathNode));
            nodes[name] = added;
            return added;
        }

        public PathGraph Rebuild()
        {
            return PathGraph.Rebuild();
        }

        public void Dispose()
        {
            foreach (GameObject node in objects)
            {
                if (node != null)
                    Object.DestroyImmediate(node);
            }
        }

        public static string Names(IEnumerable<PathNode> route)
        {
            StringBuilder text = new StringBuilder();
            foreach (PathNode node in route)
                text.Append(text.Length == 0 ? "" : "-").Append(node.name);
            return text.ToString();
        }

        public static void Near(float expected, float actual, string what)
        {
            if (Math.Abs(expected - actual) > 1e-3f)
                Check.Equal(expected, actual, what);
        }

        public static void Near(Vector3 expected, Vector3 actual, string what)
        {
            Near(expected.x, actual.x, what + ".x");
            Near(expected.y, actual.y, what + ".y");
            Near(expected.z, actual.z, what + ".z");
        }

        // "From>To@offset" of a position, for comparing many fields at once.
        public static string Describe(PathPosition position)
        {
            return position.From.name + ">" + position.To.name + "@" + position.Offset.ToString("0.####", CultureInfo.InvariantCulture);
        }

        static string[] Split(string text, char separator)
        {
            List<string> parts = new List<string>();
            foreach (string part in text.Split(separator))
            {
                if (part.Trim().Length != 0)
                    parts.Add(part.Trim());
            }
            return parts.ToArray();
        }

        static float Number(string text)
        {
            return float.Parse(text, CultureInfo.InvariantCulture);
        }
    }
}
