using System.Reflection;

// A reference member that waits for the save manager to assign the objects
// it names once every saveable of a load has its stored identity.
public struct ReferenceFixup
{
    public MemberInfo member;
    public ObjectReference[] references;
    public object target;
}
