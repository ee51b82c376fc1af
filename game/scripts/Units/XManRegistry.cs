using System.Collections.Generic;
using NivexEngine;

// The scene's one index of quad batches: every XManPart is sorted into the
// batch of its current material and depth layer, made on first need from
// the batch prefab and kept below the registry's object.
public class XManRegistry : MonoBehaviour
{
    public Dictionary<int, Dictionary<int, XMan>> Batches;
    public float DepthUnit = 0.01f;
    public int DepthStep = 4;
    public int Limit = 100;

    private static XManRegistry instance;
    private static bool reportedMissingPrefab;

    public static XManRegistry Instance
    {
        get
        {
            if (instance != null)
                return instance;
            GameObject holder = GameObject.Find(Services.XmanRegistry);
            XManRegistry found = holder != null ? holder.GetComponent<XManRegistry>() : null;
            if (found == null)
            {
                if (holder == null)
                    holder = new GameObject(Services.XmanRegistry);
                found = holder.AddComponent<XManRegistry>();
            }
            // A registry of the scene asked for before its own Awake.
            if (found.Batches == null)
                found.Wake();
            if (instance == null)
                instance = found;
            return instance;
        }
    }

    void Awake()
    {
        if (instance == null)
            Wake();
    }

    private void Wake()
    {
        Init();
        foreach (Object part in FindObjectsOfType(typeof(XManPart)))
            Register((XManPart)part);
    }

    public void Init()
    {
        instance = this;
        Batches = new Dictionary<int, Dictionary<int, XMan>>();
        // Batches left in the scene are rebuilt from the parts.
        foreach (XMan batch in GetComponentsInHierarchy<XMan>(true))
            DestroyImmediate(batch.gameObject, true);
    }

    // Fixed parts sort into steps of one depth unit, moving ones into layers
    // of DepthStep units, so a small move does not change their batch.
    public int FixedDepthKey(float z)
    {
        return -(int)(z / DepthUnit);
    }

    public int LayerDepthKey(float z)
    {
        return -(int)(z / (DepthUnit * DepthStep)) * DepthStep;
    }

    // Answers whether the part was written into a batch now.
    public bool Register(XManPart part)
    {
        // OnEnable, Start and the registry's own sweep all register a part.
        if (part.Builder != null && part.Slot >= 0 && part.Builder.Holds(part))
            return false;
        float z = part.transform.position.z;
        int key = part.FixedTransform ? FixedDepthKey(z) : LayerDepthKey(z);
        part.Layer = key;
        if (key < 0)
        {
            part.WarnOutOfDepth(z);
            return false;
        }
        Material material = part.CurrentFrame;
        int id = material.GetInstanceID();
        XMan batch = FindBatch(id, key);
        if (batch == null)
        {
            batch = CreateBatch(part, material, key);
            if (batch == null)
                return false;
            Dictionary<int, XMan> layers;
            if (!Batches.TryGetValue(id, out layers))
            {
                layers = new Dictionary<int, XMan>();
                Batches.Add(id, layers);
            }
            layers[key] = batch;
        }
        batch.AddPart(part);
        return true;
    }

    public void Unregister(XManPart part)
    {
        XMan batch = FindBatch(part.CurrentFrame.GetInstanceID(), part.Layer);
        if (batch != null)
            batch.RemovePart(part);
    }

    public void RemoveBatch(int materialId, int key)
    {
        Dictionary<int, XMan> layers;
        if (Batches == null || !Batches.TryGetValue(materialId, out layers))
            return;
        layers.Remove(key);
        if (layers.Count == 0)
            Batches.Remove(materialId);
    }

    public XMan FindBatch(int materialId, int key)
    {
        Dictionary<int, XMan> layers;
        XMan batch;
        if (Batches != null && Batches.TryGetValue(materialId, out layers) && layers.TryGetValue(key, out batch) &&
            batch != null)
            return batch;
        return null;
    }

    private XMan CreateBatch(XManPart part, Material material, int key)
    {
        GameObject prefab = Resources.Load(Services.XmanBatch) as GameObject;
        if (prefab == null)
        {
            if (!reportedMissingPrefab)
                Debug.LogError(string.Format(LogLines.BatchPrefabMissing, Services.XmanBatch));
            reportedMissingPrefab = true;
            return null;
        }
        GameObject made = (GameObject)Instantiate(prefab);
        made.name = Batching.NamePrefix + material.name + Batching.KeySeparator + key;
        // The prefab is the bare mesh filter and renderer: a batch script
        // awakened while the data is built would make a mesh into it.
        XMan batch = made.AddComponent<XMan>();
        batch.Registry = this;
        made.transform.parent = transform;
        batch.Depth = key;
        batch.MaterialId = material.GetInstanceID();
        batch.FixedTransforms = part.FixedTransform;
        batch.AnimatedTexture = part.AnimatedTexture;
        batch.TakeMaterial(material);
        return batch;
    }
}
