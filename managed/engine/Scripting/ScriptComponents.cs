using System;
using System.Collections;
using System.Runtime.CompilerServices;

// The members of the object model that script components, their messages,
// coroutines and timed invokes need.
namespace NivexEngine
{
    public partial class GameObject
    {
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, int options);

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, 0);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, 0);
        }

        public void SendMessageUpwards(string methodName, int options)
        {
            SendMessageUpwards(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, int options);

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, 0);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, 0);
        }

        public void SendMessage(string methodName, int options)
        {
            SendMessage(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, int options);

        public void BroadcastMessage(string methodName, object parameter)
        {
            BroadcastMessage(methodName, parameter, 0);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, 0);
        }

        public void BroadcastMessage(string methodName, int options)
        {
            BroadcastMessage(methodName, null, options);
        }
    }

    public partial class Component
    {
        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, int options);

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, 0);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, 0);
        }

        public void SendMessageUpwards(string methodName, int options)
        {
            SendMessageUpwards(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, int options);

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, 0);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, 0);
        }

        public void SendMessage(string methodName, int options)
        {
            SendMessage(methodName, null, options);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, int options);

        public void BroadcastMessage(string methodName, object parameter)
        {
            BroadcastMessage(methodName, parameter, 0);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, 0);
        }

        public void BroadcastMessage(string methodName, int options)
        {
            BroadcastMessage(methodName, null, options);
        }
    }

    public partial class Behaviour
    {
        public extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    public partial class MonoBehaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MonoBehaviour();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Invoke(string methodName, float time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void InvokeRepeating(string methodName, float time, float repeatRate);

        public void CancelInvoke()
        {
            Internal_CancelInvokeAll();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelInvoke(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_CancelInvokeAll();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsInvoking(string methodName);

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_IsInvokingAll();

        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutine_Auto(routine);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine_Auto(IEnumerator routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Coroutine StartCoroutine(string methodName, object value);

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopCoroutine(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        public extern bool useGUILayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
