using System;
using System.Runtime.InteropServices;

// An engine assembly with nothing but the object wrapper.
namespace NivexEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedNativePtr;
    }
}
