using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Makes its game object take part in a networked game: names it on the
    // wire, synchronises one observed component and receives remote calls.
    public sealed class NetworkView : Behaviour
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_RPC(NetworkView view, string name, RPCMode mode, object[] args);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_RPC_Target(NetworkView view, string name, NetworkPlayer target, object[] args);

        public void RPC(string name, RPCMode mode, params object[] args) { Internal_RPC(this, name, mode, args); }
        public void RPC(string name, NetworkPlayer target, params object[] args) { Internal_RPC_Target(this, name, target, args); }

        public extern Component observed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern NetworkStateSynchronization stateSynchronization
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_GetViewID(NetworkView view, out NetworkViewID viewID);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_SetViewID(NetworkView view, ref NetworkViewID viewID);
        private static void Internal_SetViewID(NetworkView view, NetworkViewID viewID) { INTERNAL_CALL_Internal_SetViewID(view, ref viewID); }

        public NetworkViewID viewID
        {
            get
            {
                NetworkViewID id = new NetworkViewID();
                Internal_GetViewID(this, out id);
                return id;
            }
            set { Internal_SetViewID(this, value); }
        }

        public extern int group
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public bool isMine { get { return viewID.isMine; } }
        public NetworkPlayer owner { get { return viewID.owner; } }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool SetScope(NetworkPlayer player, bool relevancy);

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern NetworkView INTERNAL_CALL_Find(ref NetworkViewID viewID);
        public static NetworkView Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(ref viewID); }
    }
}
