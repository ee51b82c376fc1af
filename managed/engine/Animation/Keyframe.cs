using System;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One key of a float curve, laid out as the engine's keyframe (16 bytes),
    // so arrays of keys copy as they are.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        private float m_Time;
        private float m_Value;
        private float m_InTangent;
        private float m_OutTangent;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = 0;
            m_OutTangent = 0;
        }

        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }

        public float time { get { return m_Time; } set { m_Time = value; } }
        public float value { get { return m_Value; } set { m_Value = value; } }
        public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
        public float inSlope { get { return m_InTangent; } set { m_InTangent = value; } }
        public float outSlope { get { return m_OutTangent; } set { m_OutTangent = value; } }

        // Keys carry no tangent mode: always 0, and setting it changes nothing.
        public int tangentMode { get { return 0; } set { } }
    }
}
