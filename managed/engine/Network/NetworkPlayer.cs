using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A connected peer by its player index: 0 the server, -1 none.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkPlayer
    {
        internal int m_Index;

        public NetworkPlayer(string ip, int port)
        {
            Debug.LogError("Not yet implemented");
            m_Index = 0;
        }

        internal NetworkPlayer(int index) { m_Index = index; }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string Internal_GetIPAddress(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetPort(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string Internal_GetExternalIP();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetExternalPort();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string Internal_GetLocalIP();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetLocalPort();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern int Internal_GetPlayerIndex();
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string Internal_GetGUID(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string Internal_GetLocalGUID();

        private bool IsLocal { get { return m_Index == Internal_GetPlayerIndex(); } }

        public string ipAddress { get { return IsLocal ? Internal_GetLocalIP() : Internal_GetIPAddress(m_Index); } }
        public int port { get { return IsLocal ? Internal_GetLocalPort() : Internal_GetPort(m_Index); } }
        public string guid { get { return IsLocal ? Internal_GetLocalGUID() : Internal_GetGUID(m_Index); } }
        public string externalIP { get { return Internal_GetExternalIP(); } }
        public int externalPort { get { return Internal_GetExternalPort(); } }

        public static NetworkPlayer unassigned { get { return new NetworkPlayer(-1); } }

        public override string ToString() { return m_Index.ToString(); }
        public override int GetHashCode() { return m_Index; }
        public override bool Equals(object other)
        {
            if (!(other is NetworkPlayer))
                return false;
            return ((NetworkPlayer)other).m_Index == m_Index;
        }
        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.m_Index == rhs.m_Index; }
        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.m_Index != rhs.m_Index; }
    }
}
