using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The engine's random generator as scripts see it: one shared sequence
    // that Random.seed restarts.
    public sealed class Random
    {
        public Random() {}

        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // In [min, max]: max itself can come up, min only when min == max.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // In [min, max): max never comes up.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        public static float RangeAlias(float min, float max)
        {
            return Range(min, max);
        }

        public static int RangeAlias(int min, int max)
        {
            return Range(min, max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int RandomRangeInt(int min, int max);

        // In [0, 1).
        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Vector3 insideUnitSphere
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 point;
                GetRandomUnitCircle(out point);
                return point;
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetRandomUnitCircle(out Vector2 point);

        public static extern Vector3 onUnitSphere
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Quaternion rotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
