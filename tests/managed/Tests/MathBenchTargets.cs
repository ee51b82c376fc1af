using NivexEngine;

namespace NivexTests
{
    // Loops the math benchmark runs in managed code; the native benchmark runs
    // the same operations on the engine's types. Each returns a value built
    // from every result so that no step can be skipped.
    public static class MathBenchTargets
    {
        public static float Vector3Operations(int count)
        {
            Vector3 a = new Vector3(0.3f, 0.5f, 0.8f);
            Vector3 b = new Vector3(-0.6f, 0.2f, 0.1f);
            for (int i = 0; i < count; i++)
            {
                a = (a + Vector3.Cross(a, b) * 0.5f).normalized;
                b = b - a * Vector3.Dot(a, b) * 0.1f;
            }
            return a.x + b.y;
        }

        public static float QuaternionOperations(int count)
        {
            Quaternion q = Quaternion.identity;
            Quaternion step = new Quaternion(0.0499792f, 0f, 0f, 0.99875027f);
            Vector3 v = new Vector3(0f, 1f, 0f);
            for (int i = 0; i < count; i++)
            {
                q = q * step;
                v = q * v;
            }
            return q.w + v.z;
        }

        public static float Matrix4x4Operations(int count)
        {
            Matrix4x4 m = Matrix4x4.identity;
            Matrix4x4 step = Matrix4x4.identity;
            step.m00 = 0.99875027f;
            step.m01 = -0.0499792f;
            step.m10 = 0.0499792f;
            step.m11 = 0.99875027f;
            step.m03 = 0.01f;
            Vector3 p = new Vector3(1f, 2f, 3f);
            for (int i = 0; i < count; i++)
            {
                m = m * step;
                p = m.MultiplyPoint3x4(p) * 0.5f;
            }
            return m.m00 + p.x;
        }
    }
}
