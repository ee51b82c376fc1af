using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Creation, component queries, tags, layers and finding of game objects.
    public partial class GameObject
    {
        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type component in components)
                AddComponent(component);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateGameObject(GameObject mono, string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject CreatePrimitive(int type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        public T GetComponent<T>() where T : Component
        {
            return GetComponent(typeof(T)) as T;
        }

        public Component GetComponent(string type)
        {
            return GetComponentByName(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component GetComponentByName(string type);

        // Depth first, pre-order: an inactive game object's own components
        // are skipped but its children are still searched.
        public Component GetComponentInHierarchy(Type type)
        {
            if (active)
            {
                Component component = GetComponent(type);
                if (component != null)
                    return component;
            }
            Transform t = transform;
            if (t != null)
            {
                IEnumerator children = t.GetEnumerator();
                try
                {
                    while (children.MoveNext())
                    {
                        Transform child = (Transform)children.Current;
                        Component found = child.gameObject.GetComponentInHierarchy(type);
                        if (found != null)
                            return found;
                    }
                }
                finally
                {
                    IDisposable disposable = children as IDisposable;
                    if (disposable != null)
                        disposable.Dispose();
                }
            }
            return null;
        }

        public T GetComponentInHierarchy<T>() where T : Component
        {
            return GetComponentInHierarchy(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component[] GetComponents(Type type);

        public T[] GetComponents<T>() where T : Component
        {
            return (T[])GetComponentsWithCorrectReturnType(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component[] GetComponentsWithCorrectReturnType(Type type);

        public Component[] GetComponentsInHierarchy(Type type)
        {
            return GetComponentsInHierarchy(type, false);
        }

        public Component[] GetComponentsInHierarchy(Type type, bool includeInactive)
        {
            ArrayList list = new ArrayList();
            CollectComponentsInHierarchy(type, list, includeInactive);
            return (Component[])list.ToArray(typeof(Component));
        }

        public T[] GetComponentsInHierarchy<T>(bool includeInactive) where T : Component
        {
            ArrayList list = new ArrayList();
            CollectComponentsInHierarchy(typeof(T), list, includeInactive);
            return (T[])list.ToArray(typeof(T));
        }

        public T[] GetComponentsInHierarchy<T>() where T : Component
        {
            return GetComponentsInHierarchy<T>(false);
        }

        // Pre-order: a parent's components precede its children's.
        public void CollectComponentsInHierarchy(Type type, ArrayList list, bool includeInactive)
        {
            if (includeInactive || active)
                list.AddRange(GetComponents(type));
            Transform t = transform;
            if (t != null)
            {
                foreach (Transform child in t)
                    child.gameObject.CollectComponentsInHierarchy(type, list, includeInactive);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Component Internal_AddComponentWithType(Type componentType);

        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component AddComponent(string className);

        public extern bool isStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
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

        public GameObject gameObject
        {
            get { return this; }
        }

        // Children are switched before their parent.
        public void SetActiveWithChildren(bool state)
        {
            foreach (Transform child in transform)
                child.gameObject.SetActiveWithChildren(state);
            active = state;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject FindGameObjectWithTag(string tag);

        public static GameObject FindFirstWithTag(string tag)
        {
            return FindGameObjectWithTag(tag);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject[] FindGameObjectsWithTag(string tag);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Find(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void PlayAnimation(Object animation);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAnimation();

        // Poses the hierarchy as the clip has it at time, wrapped by the clip's own mode.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SampleAnimation(AnimationClip animation, float time);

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
    }
}
