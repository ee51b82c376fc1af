using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The managed face of an engine object. The native side binds wrappers
    // without running constructors and reads both fields by offset, so their
    // order is fixed.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedNativePtr;

        public Object()
        {
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override bool Equals(object other)
        {
            return CompareBaseObjects(this, other as Object);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }

        // True while the reference denotes a live engine object.
        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjects(Object lhs, Object rhs);

        internal static void RequireNonNullArgument(object argument, string message)
        {
            if (argument == null)
                throw new ArgumentException(message);
        }
    }

    // A managed object that refers to a native record that is not an engine
    // object; equality follows the record's address.
    [StructLayout(LayoutKind.Sequential)]
    public class NativeReference
    {
        internal IntPtr m_NativePtr;

        public override bool Equals(object other)
        {
            return (other as NativeReference) == this;
        }

        public override int GetHashCode()
        {
            return m_NativePtr.ToInt32();
        }

        public static bool operator ==(NativeReference x, NativeReference y)
        {
            object xo = x;
            object yo = y;
            if (xo == null && yo == null)
                return true;
            if (xo == null)
                return y.m_NativePtr == IntPtr.Zero;
            if (yo == null)
                return x.m_NativePtr == IntPtr.Zero;
            return x.m_NativePtr == y.m_NativePtr;
        }

        public static bool operator !=(NativeReference x, NativeReference y)
        {
            return !(x == y);
        }

        public static implicit operator bool(NativeReference exists)
        {
            return exists != null;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class GameObject : Object
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class Component : Object
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class Behaviour : Component
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public class Transform : Component
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class MonoBehaviour : Behaviour
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public class ScriptableObject : Object
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public class TextAsset : Object
    {
    }
}
