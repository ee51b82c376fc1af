using System;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // Laid out as the native Rectf: x, y (the minimum corner), width, height.
    // Width and height may be negative; the derived maximum is then below the minimum.
    [StructLayout(LayoutKind.Sequential)]
    public struct Rect
    {
        private float m_XMin;
        private float m_YMin;
        private float m_Width;
        private float m_Height;

        public Rect(float left, float top, float width, float height)
        {
            m_XMin = left;
            m_YMin = top;
            m_Width = width;
            m_Height = height;
        }

        public Rect(Rect source)
        {
            m_XMin = source.m_XMin;
            m_YMin = source.m_YMin;
            m_Width = source.m_Width;
            m_Height = source.m_Height;
        }

        public static Rect MinMaxRect(float left, float top, float right, float bottom)
        {
            return new Rect(left, top, right - left, bottom - top);
        }

        public float x { get { return m_XMin; } set { m_XMin = value; } }
        public float y { get { return m_YMin; } set { m_YMin = value; } }
        public float width { get { return m_Width; } set { m_Width = value; } }
        public float height { get { return m_Height; } set { m_Height = value; } }

        // Moving a minimum edge keeps the opposite edge where it was.
        public float xMin
        {
            get { return m_XMin; }
            set
            {
                float oldMax = xMax;
                m_XMin = value;
                m_Width = oldMax - m_XMin;
            }
        }

        public float yMin
        {
            get { return m_YMin; }
            set
            {
                float oldMax = yMax;
                m_YMin = value;
                m_Height = oldMax - m_YMin;
            }
        }

        public float xMax
        {
            get { return m_Width + m_XMin; }
            set { m_Width = value - m_XMin; }
        }

        public float yMax
        {
            get { return m_Height + m_YMin; }
            set { m_Height = value - m_YMin; }
        }

        public float left { get { return m_XMin; } }
        public float right { get { return m_XMin + m_Width; } }
        public float top { get { return m_YMin; } }
        public float bottom { get { return m_YMin + m_Height; } }

        // Half open: the minimum edges are inside, the maximum edges outside.
        // The maxima are rounded to single precision before comparing.
        public bool Contains(Vector2 point)
        {
            float maxX = m_Width + m_XMin;
            float maxY = m_Height + m_YMin;
            return point.x >= m_XMin && point.x < maxX && point.y >= m_YMin && point.y < maxY;
        }

        public bool Contains(Vector3 point)
        {
            float maxX = m_Width + m_XMin;
            float maxY = m_Height + m_YMin;
            return point.x >= m_XMin && point.x < maxX && point.y >= m_YMin && point.y < maxY;
        }

        public override string ToString()
        {
            return String.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width, m_Height);
        }

        public string ToString(string format)
        {
            return String.Format("(x:{0}, y:{1}, width:{2}, height:{3})", m_XMin.ToString(format), m_YMin.ToString(format),
                                 m_Width.ToString(format), m_Height.ToString(format));
        }

        // Exact comparisons: a NaN field makes == false and != true.
        public static bool operator ==(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width && lhs.m_Height == rhs.m_Height;
        }

        public static bool operator !=(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin != rhs.m_XMin || lhs.m_YMin != rhs.m_YMin || lhs.m_Width != rhs.m_Width || lhs.m_Height != rhs.m_Height;
        }

        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect r = (Rect)other;
            return m_XMin.Equals(r.m_XMin) && m_YMin.Equals(r.m_YMin) && m_Width.Equals(r.m_Width) && m_Height.Equals(r.m_Height);
        }

        // Mixes x with width and y with height.
        public override int GetHashCode()
        {
            return FloatBits.Hash(m_XMin) ^ (FloatBits.Hash(m_Width) << 2) ^ (FloatBits.Hash(m_YMin) >> 2) ^ (FloatBits.Hash(m_Height) >> 1);
        }
    }
}
