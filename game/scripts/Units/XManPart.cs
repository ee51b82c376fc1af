using NivexEngine;

// One flat picture of the game: a unit square in its own transform, drawn
// as a quad of the shared mesh of the batch (XMan) its material and depth
// put it in. It remembers what it looked like when the batch last wrote it,
// so the batch rewrites only what changed.
public class XManPart : MonoBehaviour
{
    public Material[] Frames;
    public XMan Builder;
    public int Anchor;
    public Vector2 Offset = new Vector2(0f, 0f);
    public Vector2 Scale = new Vector2(1f, 1f);
    public bool FixedTransform = true;
    public bool AnimatedTexture;
    public int Layer;
    public Vector3 LastPosition;
    public Vector3 LastLossyScale;
    public Quaternion LastRotation;
    public int FrameCount;
    public Vector2 LastScale;
    public Vector2 LastOffset;
    public int Slot = -1;
    public float FrameIndex;
    public object Tag;

    // A part above the layers the batcher draws warns once, not every time
    // it registers.
    private bool warnedOutOfDepth;

    public int Frame
    {
        get { return (int)FrameIndex; }
        set { FrameIndex = value; }
    }

    public Material CurrentFrame
    {
        get { return Frames[(int)FrameIndex]; }
    }

    public bool HasTransformChanged()
    {
        Transform own = transform;
        return own.position != LastPosition || own.lossyScale != LastLossyScale || own.rotation != LastRotation;
    }

    public bool HasTexturingChanged()
    {
        return Scale != LastScale || Offset != LastOffset;
    }

    public bool IsNotAtFrame()
    {
        return (float)FrameCount != FrameIndex;
    }

    // Everything the batch compares against: the transform, the texture
    // rectangle and the frame.
    public void RecordTransform()
    {
        Transform own = transform;
        LastPosition = own.position;
        LastRotation = own.rotation;
        LastLossyScale = own.lossyScale;
        LastScale = Scale;
        LastOffset = Offset;
        FrameCount = (int)FrameIndex;
    }

    // What the batch wrote is what the part records: a part registered
    // already keeps its record, so the batch still sees what changed since.
    public void Register()
    {
        if (XManRegistry.Instance.Register(this))
            RecordTransform();
    }

    public void Unregister()
    {
        if (Builder != null)
            Builder.RemovePart(this);
    }

    // Called by the registry when the part's depth lies above every layer.
    public void WarnOutOfDepth(float z)
    {
        if (warnedOutOfDepth)
            return;
        warnedOutOfDepth = true;
        Debug.LogWarning(string.Format(LogLines.PartOutOfDepth, name, z));
    }

    void OnEnable()
    {
        Register();
    }

    void Start()
    {
        Register();
    }

    void OnDisable()
    {
        Unregister();
    }

    // Clip events of the model reach the unit's controller.
    public void RelayAnimationEvent(AnimationEvent e)
    {
        gameObject.SendMessageUpwards(Messages.OnAnimationEvent, e.stringParameter, MessageOptions.DontRequireReceiver);
    }

    public void RelayAnimationEventIfHud(AnimationEvent e)
    {
        if (HudDisplay.Instance != null)
            gameObject.SendMessageUpwards(e.stringParameter, null, MessageOptions.DontRequireReceiver);
    }
}
