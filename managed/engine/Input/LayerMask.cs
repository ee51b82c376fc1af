using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // A set of layers as bits; converts to and from its int value.
    public partial struct LayerMask
    {
        // Read-only: a mask is made from an int through the conversion below.
        public int value
        {
            get { return m_Mask; }
        }

        public static implicit operator int(LayerMask mask)
        {
            return mask.m_Mask;
        }

        public static implicit operator LayerMask(int value)
        {
            LayerMask mask;
            mask.m_Mask = value;
            return mask;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string LayerToName(int layer);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NameToLayer(string layerName);
    }
}
