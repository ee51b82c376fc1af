using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // The stream handed to "OnSerializeNetworkView": each Serialize writes
    // its argument while the stream writes and replaces it while it reads.
    // The stream works only during that call; afterwards its members raise
    // NullReferenceException.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class BitStream
    {
        internal IntPtr m_Ptr;

        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Serializeb(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Serializec(ref char value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Serializes(ref short value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Serializei(ref int value);
        [MethodImpl(MethodImplOptions.InternalCall)] private extern void Serializef(ref float value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Serializeq(BitStream self, ref Quaternion value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Serializev(BitStream self, ref Vector3 value, float maxDelta);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_CALL_Serializen(BitStream self, ref NetworkViewID value);
        private void Serializeq(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(this, ref value, maxDelta); }
        private void Serializev(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(this, ref value, maxDelta); }
        private void Serializen(ref NetworkViewID value) { INTERNAL_CALL_Serializen(this, ref value); }

        public void Serialize(ref bool value)
        {
            int i = value ? 1 : 0;
            Serializeb(ref i);
            value = i != 0;
        }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { Serializeq(ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { Serialize(ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { Serializev(ref value, maxDelta); }
        public void Serialize(ref NetworkPlayer value)
        {
            int i = value.m_Index;
            Serializei(ref i);
            value.m_Index = i;
        }
        public void Serialize(ref NetworkViewID value) { Serializen(ref value); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Serialize(ref string value);

        public extern bool isReading { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isWriting { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
