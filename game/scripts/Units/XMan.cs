using NivexEngine;

// One batch of flat pictures: a single mesh holding a quad (four corners,
// two triangles) per slot for the parts of one material and depth layer,
// drawn at the render queue of its layer. Each frame only the parts that
// moved or changed their texture rectangle are rewritten, into cached
// arrays that go to the mesh once.
public class XMan : MonoBehaviour
{
    public const int BaseQueueOffset = 3000;

    public XManRegistry Registry;
    public Mesh Mesh;
    public XManPart[] Parts;
    public Vector3[] Vertices;
    public Vector2[] Uvs;
    public int[] Triangles;
    public MeshFilter Filter;
    public int GrowBy = 10;
    public int Depth;
    public bool FixedTransforms;
    public bool AnimatedTexture;
    public int MaterialId;
    public int PartCount;
    public bool Dirty;
    public int BaseQueue;

    // Corners top-left, top-right, bottom-right, bottom-left in the part's
    // own space, by its anchor; anchor 1 writes no corners.
    private static readonly Vector3[][] AnchorCorners =
    {
        new[] { new Vector3(-0.5f, 0.5f, 0f), new Vector3(0.5f, 0.5f, 0f), new Vector3(0.5f, -0.5f, 0f), new Vector3(-0.5f, -0.5f, 0f) },
        null,
        new[] { new Vector3(0f, 1f, 0f), new Vector3(1f, 1f, 0f), new Vector3(1f, 0f, 0f), new Vector3(0f, 0f, 0f) },
        new[] { new Vector3(-0.5f, 1f, 0f), new Vector3(0.5f, 1f, 0f), new Vector3(0.5f, 0f, 0f), new Vector3(-0.5f, 0f, 0f) },
        new[] { new Vector3(0f, 0.5f, 0f), new Vector3(1f, 0.5f, 0f), new Vector3(1f, -0.5f, 0f), new Vector3(0f, -0.5f, 0f) },
    };

    public int SlotCount
    {
        get { return Parts == null ? 0 : Parts.Length; }
    }

    // In play mode the batch draws with its renderer's own copy of the
    // material, so two layers of one material keep their own queues.
    private Material DrawnMaterial
    {
        get
        {
            if (renderer.sharedMaterial == null)
                return null;
            return Application.isPlaying ? renderer.material : renderer.sharedMaterial;
        }
    }

    void Awake()
    {
        Init();
    }

    void Start()
    {
        if (Application.isPlaying)
            ApplyQueue();
    }

    void OnEnable()
    {
        Filter = GetComponent<MeshFilter>();
        Mesh = Application.isPlaying ? Filter.mesh : Filter.sharedMesh;
        if (Mesh == null)
        {
            Mesh = new Mesh();
            Mesh.name = gameObject.name;
        }
        // A batch re-enabled keeps its slots; only a new one gets its first.
        if (Parts == null)
            Grow();
    }

    void OnDestroy()
    {
        if (Filter != null && Filter.sharedMesh != null)
            DestroyImmediate(Filter.sharedMesh, true);
        if (Registry != null)
            Registry.RemoveBatch(MaterialId, Depth);
    }

    public void Init()
    {
        Filter = GetComponent<MeshFilter>();
        if (Application.isPlaying)
        {
            Mesh = Filter.mesh;
            if (Depth != BaseQueue - BaseQueueOffset)
                ApplyQueue();
        }
        else
        {
            if (Filter.sharedMesh != null)
                DestroyImmediate(Filter.sharedMesh, true);
            Mesh = Filter.sharedMesh;
        }
        if (Mesh == null)
            Mesh = new Mesh();
        Mesh.Clear();
        Grow();
    }

    // The registry hands a new batch its material once its depth is set.
    public void TakeMaterial(Material material)
    {
        renderer.sharedMaterial = material;
        if (Application.isPlaying)
            ApplyQueue();
    }

    private void ApplyQueue()
    {
        Material drawn = DrawnMaterial;
        if (drawn != null)
            drawn.renderQueue = Depth + BaseQueueOffset;
    }

    public bool Holds(XManPart part)
    {
        return part.Slot >= 0 && part.Slot < SlotCount && ReferenceEquals(Parts[part.Slot], part);
    }

    public void Grow()
    {
        int oldSlots = SlotCount;
        int slots = oldSlots + GrowBy;
        XManPart[] parts = new XManPart[slots];
        for (int i = 0; i < oldSlots; ++i)
            parts[i] = Parts[i];
        Parts = parts;
        Vector3[] vertices = Mesh.vertices;
        Vector2[] uvs = Mesh.uv;
        int[] triangles = Mesh.triangles;
        Vector3[] grownVertices = new Vector3[slots * 4];
        Vector2[] grownUvs = new Vector2[slots * 4];
        int[] grownTriangles = new int[slots * 6];
        System.Array.Copy(vertices, grownVertices, System.Math.Min(vertices.Length, grownVertices.Length));
        System.Array.Copy(uvs, grownUvs, System.Math.Min(uvs.Length, grownUvs.Length));
        System.Array.Copy(triangles, grownTriangles, System.Math.Min(triangles.Length, grownTriangles.Length));
        Mesh.vertices = grownVertices;
        Mesh.uv = grownUvs;
        Mesh.triangles = grownTriangles;
    }

    public void AddPart(XManPart part)
    {
        if (Mesh == null)
        {
            Mesh = new Mesh();
            Filter.sharedMesh = Mesh;
            Grow();
        }
        if (PartCount < 1)
            gameObject.layer = part.gameObject.layer;
        int slot = -1;
        for (int i = 0; i < Parts.Length && slot < 0; ++i)
        {
            if (ReferenceEquals(Parts[i], part) || Parts[i] == null)
                slot = i;
        }
        if (slot < 0)
        {
            slot = Parts.Length;
            Grow();
        }
        part.Slot = slot;
        part.Builder = this;
        Parts[slot] = part;
        WritePart(part);
        PartCount += 1;
    }

    public void RemovePart(XManPart part)
    {
        if (!Holds(part))
            return;
        int slot = part.Slot;
        Vector3[] vertices = Mesh.vertices;
        for (int corner = 0; corner < 4; ++corner)
            vertices[slot * 4 + corner] = Vector3.zero;
        Parts[slot] = null;
        Mesh.vertices = vertices;
        PartCount -= 1;
        part.Slot = -1;
        part.Builder = null;
        if (!Application.isPlaying && PartCount < 1)
        {
            if (Registry != null)
                Registry.RemoveBatch(MaterialId, Depth);
            DestroyImmediate(gameObject);
        }
    }

    public void SetPart(XManPart part)
    {
        WritePart(part);
    }

    // The part leaves this batch and registers again (its material or layer
    // changed, so it may land in another).
    public void Reassign(XManPart part)
    {
        RemovePart(part);
        Registry.Register(part);
    }

    public void WritePart(XManPart part)
    {
        int slot = part.Slot;
        int[] triangles = Mesh.triangles;
        Vector3[] vertices = Mesh.vertices;
        Vector2[] uvs = Mesh.uv;
        int v = slot * 4;
        int t = slot * 6;
        triangles[t] = v;
        triangles[t + 1] = v + 1;
        triangles[t + 2] = v + 2;
        triangles[t + 3] = v;
        triangles[t + 4] = v + 2;
        triangles[t + 5] = v + 3;
        WriteUvs(part, uvs);
        WriteCorners(part, vertices);
        Mesh.vertices = vertices;
        Mesh.uv = uvs;
        Mesh.triangles = triangles;
        Mesh.RecalculateNormals();
        Mesh.RecalculateBounds();
        Filter.sharedMesh = Mesh;
    }

    public void UpdatePart(XManPart part)
    {
        if (part.HasTransformChanged())
            UpdateVertices(part);
        if (part.HasTexturingChanged())
            UpdateUv(part);
    }

    public void UpdateVertices(XManPart part)
    {
        WriteCorners(part, Vertices);
    }

    public void UpdateUv(XManPart part)
    {
        WriteUvs(part, Uvs);
    }

    private static void WriteCorners(XManPart part, Vector3[] vertices)
    {
        if (part.Anchor < 0 || part.Anchor >= AnchorCorners.Length || AnchorCorners[part.Anchor] == null)
            return;
        Vector3[] corners = AnchorCorners[part.Anchor];
        // One matrix for the four corners: a call into the engine each
        // would cost more than the rest of the part's rewrite.
        Matrix4x4 place = part.transform.localToWorldMatrix;
        int v = part.Slot * 4;
        for (int corner = 0; corner < 4; ++corner)
            vertices[v + corner] = place.MultiplyPoint3x4(corners[corner]);
    }

    // Offset is the lower-left, Scale the upper-right texture corner.
    private static void WriteUvs(XManPart part, Vector2[] uvs)
    {
        int v = part.Slot * 4;
        uvs[v] = new Vector2(part.Offset.x, part.Scale.y);
        uvs[v + 1] = new Vector2(part.Scale.x, part.Scale.y);
        uvs[v + 2] = new Vector2(part.Scale.x, part.Offset.y);
        uvs[v + 3] = new Vector2(part.Offset.x, part.Offset.y);
    }

    public void LateUpdate()
    {
        Vertices = null;
        Uvs = null;
        if (Application.isPlaying)
        {
            Material drawn = DrawnMaterial;
            if (drawn != null)
                BaseQueue = drawn.renderQueue;
        }
        if (PartCount == 0 || (FixedTransforms && !AnimatedTexture))
            return;
        for (int slot = 0; slot < Parts.Length; ++slot)
        {
            XManPart part = Parts[slot];
            if (part == null)
                continue;
            if (part.IsNotAtFrame())
            {
                Relocate(part);
                continue;
            }
            bool changed = (AnimatedTexture && part.HasTexturingChanged()) ||
                           (!FixedTransforms && part.HasTransformChanged());
            if (!changed)
                continue;
            if (Registry.LayerDepthKey(part.transform.position.z) != Depth)
            {
                Relocate(part);
                continue;
            }
            if (Vertices == null)
            {
                Vertices = Mesh.vertices;
                Uvs = Mesh.uv;
            }
            UpdatePart(part);
            part.RecordTransform();
            Dirty = true;
        }
        FlushCaches();
    }

    // A part moving to another batch (or slot) writes the mesh directly, so
    // the parts already updated into the caches go to the mesh first and
    // the caches are fetched anew afterwards.
    private void Relocate(XManPart part)
    {
        FlushCaches();
        Reassign(part);
        part.RecordTransform();
    }

    private void FlushCaches()
    {
        if (Dirty)
        {
            Mesh.vertices = Vertices;
            Mesh.uv = Uvs;
            Mesh.RecalculateBounds();
            Dirty = false;
        }
        Vertices = null;
        Uvs = null;
    }
}
