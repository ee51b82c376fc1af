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

        // Members that never reach the engine still fail on a destroyed
        // object as every engine call does.
        internal void ThrowIfDestroyed()
        {
            if (this == null)
                throw new NullReferenceException();
        }

        internal static void RequireNonNullArgument(object argument, string message)
        {
            if (argument == null)
                throw new ArgumentException(message);
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The 4-bit hide-flags field (4: not saved, not found by the scene queries).
        public extern int hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            RequireNonNullArgument(original, "The thing you want to instantiate is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        public static Object Instantiate(Object original)
        {
            RequireNonNullArgument(original, "The prefab you want to instantiate is null.");
            return Internal_CloneSingle(original);
        }

        static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_CloneSingle(Object data);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyObject(Object obj, float t);

        public static void DestroyObject(Object obj)
        {
            DestroyObject(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        public static Object FindFirstObjectOfType(Type type)
        {
            Object[] found = FindObjectsOfType(type);
            return found != null && found.Length > 0 ? found[0] : null;
        }

        public static Object[] FindObjectsOfTypeAll(Type type)
        {
            return Resources.FindObjectsOfTypeAll(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);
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
    public partial class MonoBehaviour : Behaviour
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial class ScriptableObject : Object
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public class TextAsset : Object
    {
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public override string ToString()
        {
            return text;
        }
    }
}
