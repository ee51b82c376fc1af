using System;
using System.Collections.Generic;
using NivexEngine;
using NivexGameTests.Paths;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // Units of a test made as the prefabs make them: a root with the unit,
    // its controller, path follower and animation control, a model rig with
    // looping walk and attack clips (a follower moves its unit while a walk
    // plays) and a health bar whose fill is a quad part. Disposing removes
    // them with the path and the quads.
    public sealed class UnitScene : IDisposable
    {
        readonly List<GameObject> made = new List<GameObject>();
        public readonly QuadScene Quads = new QuadScene();
        public readonly PathScene Path;

        public UnitScene(string points, string links)
        {
            Path = new PathScene(points, links);
        }

        public T Make<T, C>(string name, Vector3 at) where T : Unit where C : UnitController
        {
            GameObject root = new GameObject(name);
            root.active = false;
            made.Add(root);
            root.transform.position = at;
            GameObject model = new GameObject(Children.Model);
            model.transform.parent = root.transform;
            GameObject rig = new GameObject("AnimRig");
            rig.transform.parent = model.transform;
            new GameObject("Pose").transform.parent = rig.transform;
            Animation animation = rig.AddComponent<Animation>();
            animation.playAutomatically = false;
            animation.AddClip(TestUnit.Clip(0.5f), Clips.Walk);
            animation.AddClip(TestUnit.Clip(0.6f), Clips.Attack);
            GameObject bar = new GameObject(Children.Bar);
            bar.transform.parent = root.transform;
            Quads.Part(Children.Fill, at, Vector3.one, false, 4, bar.transform);
            // The bar wakes as it is added, and takes its fill then.
            bar.AddComponent<UnitBar>();
            T unit = root.AddComponent<T>();
            root.AddComponent<C>();
            root.AddComponent<PathFollower>();
            root.AddComponent<AnimationController>();
            root.tag = typeof(WalkerUnit).IsAssignableFrom(typeof(T)) ? Tags.Walker : Tags.Guard;
            return unit;
        }

        // A walker on its way from one node to another.
        public WalkerUnit Walker(string from, string to, float health, float armour)
        {
            WalkerUnit walker = Make<WalkerUnit, Walker>("Walker-Runner-0", Path[from].transform.position);
            walker.MaxHealth = health;
            walker.Armour = armour;
            PathRoute route = PathGraph.Instance.FindPath(Path[from], Path[to]);
            walker.Route = route.GetSegment(Path[from], Path[to]);
            walker.gameObject.active = true;
            walker.Follower.SetPosition(Path[from].Position);
            return walker;
        }

        public void Dispose()
        {
            foreach (GameObject root in made)
            {
                if (root != null)
                    Object.DestroyImmediate(root);
            }
            Quads.Dispose();
            Path.Dispose();
        }
    }
}
