using System;
using System.Reflection;

namespace NivexEngine
{
    // Calls by method name that the engine makes when it cannot call a method
    // directly (a coroutine started by name, an argument that needs conversion).
    internal static class SetupCoroutine
    {
        const BindingFlags kInstanceMembers = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;
        const BindingFlags kStaticMembers = BindingFlags.InvokeMethod | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static;

        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
                args = new object[] { variable };
            return behaviour.GetType().InvokeMember(name, kInstanceMembers, null, behaviour, args, null, null, null);
        }

        public static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = null;
            if (variable != null)
                args = new object[] { variable };
            return klass.InvokeMember(name, kStaticMembers, null, null, args, null, null, null);
        }
    }
}
