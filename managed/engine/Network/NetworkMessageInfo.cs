using System.Runtime.InteropServices;

namespace NivexEngine
{
    // What a script learns about an arriving call or state; the engine fills
    // it at offsets 0 (time stamp), 8 (sender) and 12 (view ID).
    [StructLayout(LayoutKind.Sequential)]
    public struct NetworkMessageInfo
    {
        private double m_TimeStamp;
        private NetworkPlayer m_Sender;
        private NetworkViewID m_ViewID;

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        public NetworkView networkView { get { return NetworkView.Find(m_ViewID); } }
    }
}
