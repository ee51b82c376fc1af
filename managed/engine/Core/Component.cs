using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Component queries, tags and shortcuts, all answered by the component's
    // game object.
    public partial class Component
    {
        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Rigidbody rigidbody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Camera camera { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Light light { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Animation animation { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ConstantForce constantForce { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Renderer renderer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern AudioSource audio { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component guiText { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern NetworkView networkView { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component guiElement { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Component guiTexture { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern Collider collider { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern HingeJoint hingeJoint { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern ParticleEmitter particleEmitter { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        public Component GetComponent(string type)
        {
            return gameObject.GetComponent(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component[] GetComponents(Type type);

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsWithCorrectReturnType(Type type);

        public Component GetComponentInHierarchy(Type type)
        {
            return gameObject.GetComponentInHierarchy(type);
        }

        public T GetComponentInHierarchy<T>() where T : Component
        {
            return gameObject.GetComponentInHierarchy<T>();
        }

        public Component[] GetComponentsInHierarchy(Type type)
        {
            return GetComponentsInHierarchy(type, false);
        }

        public Component[] GetComponentsInHierarchy(Type type, bool includeInactive)
        {
            return gameObject.GetComponentsInHierarchy(type, includeInactive);
        }

        public T[] GetComponentsInHierarchy<T>(bool includeInactive) where T : Component
        {
            return gameObject.GetComponentsInHierarchy<T>(includeInactive);
        }

        public T[] GetComponentsInHierarchy<T>() where T : Component
        {
            return GetComponentsInHierarchy<T>(false);
        }

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);
    }

    public partial class MonoBehaviour
    {
        public static void Print(object message)
        {
            Debug.Log(message);
        }
    }

    public partial class ScriptableObject
    {
        // Bound by the engine when it creates the instance; `new` from a
        // script is reported and bound here.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ScriptableObject();

        public void SetDirty()
        {
            INTERNAL_CALL_SetDirty(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetDirty(ScriptableObject self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptableObject CreateInstance(string className);

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern ScriptableObject CreateInstanceFromType(Type type);

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstance(typeof(T));
        }
    }
}
