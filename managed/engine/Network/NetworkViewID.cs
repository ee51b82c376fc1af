using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A networked object's name on the wire; crosses to the engine by
    // reference with the fields at offsets 0, 4 and 8.
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkViewID
    {
        internal int m_LevelPrefix;
        internal int m_ID;
        internal int m_Type;

        internal NetworkViewID(int levelPrefix, int id, int type)
        {
            m_LevelPrefix = levelPrefix;
            m_ID = id;
            m_Type = type;
        }

        public static extern NetworkViewID unassigned { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_Internal_IsMine(ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Internal_GetOwner(ref NetworkViewID value, out NetworkPlayer player);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern string INTERNAL_CALL_Internal_GetString(ref NetworkViewID value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool INTERNAL_CALL_Internal_Compare(ref NetworkViewID lhs, ref NetworkViewID rhs);

        internal static bool Internal_IsMine(NetworkViewID value) { return INTERNAL_CALL_Internal_IsMine(ref value); }
        internal static void Internal_GetOwner(NetworkViewID value, out NetworkPlayer player) { INTERNAL_CALL_Internal_GetOwner(ref value, out player); }
        internal static string Internal_GetString(NetworkViewID value) { return INTERNAL_CALL_Internal_GetString(ref value); }
        internal static bool Internal_Compare(NetworkViewID lhs, NetworkViewID rhs) { return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }

        public bool isMine { get { return Internal_IsMine(this); } }
        public NetworkPlayer owner
        {
            get
            {
                NetworkPlayer player;
                Internal_GetOwner(this, out player);
                return player;
            }
        }

        public override string ToString() { return Internal_GetString(this); }
        public override int GetHashCode() { return m_LevelPrefix ^ m_ID ^ m_Type; }
        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            return Internal_Compare(this, (NetworkViewID)other);
        }
        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return Internal_Compare(lhs, rhs); }
        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !Internal_Compare(lhs, rhs); }
    }
}
