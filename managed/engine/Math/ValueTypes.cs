using System.Runtime.InteropServices;

namespace NivexEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial struct LayerMask
    {
        private int m_Mask;
    }
}
