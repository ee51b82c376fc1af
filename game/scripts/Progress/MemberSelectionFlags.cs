// The editor's tick marks for one component: one per public field and one
// per public property of its type, in the order the type lists them.
public struct MemberSelectionFlags
{
    public bool[] fieldFlags;
    public bool[] propertyFlags;
}
