using System;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A list of immediate-mode GUI control IDs whose storage is native; the
    // engine creates the in-game one with the address of that storage.
    [StructLayout(LayoutKind.Sequential)]
    internal sealed class IDList
    {
        internal IntPtr m_Ptr;

        internal IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }
    }
}
