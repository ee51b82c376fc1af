using System;
using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    // Quad parts of a test and the batches they make: parts get their
    // fields before they first register, and disposing removes parts,
    // registry and batches, so the next test starts without any.
    public sealed class QuadScene : IDisposable
    {
        readonly List<Object> made = new List<Object>();
        public readonly Material Red;
        public readonly Material Blue;

        public QuadScene()
        {
            Red = MakeMaterial("Red");
            Blue = MakeMaterial("Blue");
        }

        Material MakeMaterial(string name)
        {
            Material material = new Material(Shader.Find("Game/Sprite"));
            material.name = name;
            made.Add(material);
            return material;
        }

        public XManPart Part(string name, Vector3 at, bool fixedTransform)
        {
            return Part(name, at, Vector3.one, fixedTransform, 0, null);
        }

        // The part is made inactive, filled in, then enabled: its OnEnable
        // registers it as a loaded part's does.
        public XManPart Part(string name, Vector3 at, Vector3 scale, bool fixedTransform, int anchor, Transform parent)
        {
            GameObject holder = new GameObject(name);
            holder.active = false;
            if (parent != null)
                holder.transform.parent = parent;
            else
                made.Add(holder);
            holder.transform.position = at;
            holder.transform.localScale = scale;
            XManPart part = holder.AddComponent<XManPart>();
            part.Frames = new[] { Red, Blue };
            part.FixedTransform = fixedTransform;
            part.Anchor = anchor;
            holder.active = true;
            return part;
        }

        public GameObject Holder(string name)
        {
            GameObject holder = new GameObject(name);
            made.Add(holder);
            return holder;
        }

        public static XMan Batch(Material material, int key)
        {
            return XManRegistry.Instance.FindBatch(material.GetInstanceID(), key);
        }

        public static Vector3 Corner(XManPart part, int corner)
        {
            return part.Builder.Mesh.vertices[part.Slot * 4 + corner];
        }

        public void Dispose()
        {
            for (int i = made.Count - 1; i >= 0; --i)
            {
                if (made[i] != null)
                    Object.DestroyImmediate(made[i]);
            }
            GameObject registry = GameObject.Find(Services.XmanRegistry);
            if (registry != null)
                Object.DestroyImmediate(registry);
        }
    }
}
