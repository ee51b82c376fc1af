using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // An ICMP echo to an IPv4 address, measured on the engine's ping worker.
    // The object holds one reference to the engine's record and gives it up
    // in DestroyPing, which the finalizer calls as well.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Ping
    {
        internal IntPtr m_Ptr;

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Ping(string address);

        ~Ping()
        {
            DestroyPing();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DestroyPing();

        public extern bool isDone { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string ip { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
