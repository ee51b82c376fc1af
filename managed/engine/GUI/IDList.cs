using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A list of immediate-mode GUI control IDs whose storage is native: the
    // engine makes one per script (and one for the in-game windows) with the
    // address of that storage.
    [StructLayout(LayoutKind.Sequential)]
    internal sealed class IDList
    {
        internal IntPtr m_Ptr;

        internal IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void ResetIdx();
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern int CalculateNextFromHintList(int hint);
        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void Internal_SkipToControlID(int id);
    }
}
