using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Single-precision scalar helpers. Like the rest of the managed math,
    // expressions are evaluated in double precision and rounded to single
    // precision at every store and call, so the order of operations written
    // here is part of the results scripts see.
    public static class Mathf
    {
        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Tan(float f) { return (float)Math.Tan(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Acos(float f) { return (float)Math.Acos(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Abs(float f) { return Math.Abs(f); }
        // The smallest int has no positive counterpart: the runtime raises OverflowException.
        public static int Abs(int value) { return Math.Abs(value); }
        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Exp(float power) { return (float)Math.Exp(power); }
        public static float Log(float f, float p) { return (float)Math.Log(f, p); }
        public static float Log(float f) { return (float)Math.Log(f); }
        public static float Log10(float f) { return (float)Math.Log10(f); }
        public static float Ceil(float f) { return (float)Math.Ceiling(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        public static float Round(float f) { return (float)Math.Round(f); }
        public static int CeilToInt(float f) { return ToIntSaturating(Math.Ceiling(f)); }
        public static int FloorToInt(float f) { return ToIntSaturating(Math.Floor(f)); }
        public static int RoundToInt(float f) { return ToIntSaturating(Math.Round(f)); }

        // Out-of-range values stop at the int limits and NaN gives 0, instead
        // of whatever the processor's conversion makes of them.
        private static int ToIntSaturating(double value)
        {
            if (double.IsNaN(value))
                return 0;
            if (value >= 2147483647.0)
                return int.MaxValue;
            if (value <= -2147483648.0)
                return int.MinValue;
            return (int)value;
        }

        // A NaN in either argument gives the second one.
        public static float Min(float a, float b) { return a < b ? a : b; }
        public static float Max(float a, float b) { return b < a ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static int Max(int a, int b) { return b < a ? a : b; }

        public static float Min(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float result = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] < result)
                    result = values[i];
            }
            return result;
        }

        public static int Min(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int result = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] < result)
                    result = values[i];
            }
            return result;
        }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float result = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] > result)
                    result = values[i];
            }
            return result;
        }

        public static int Max(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int result = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] > result)
                    result = values[i];
            }
            return result;
        }

        // 1 for zero of either sign; NaN gives -1.
        public static float Sign(float f) { return f >= 0f ? 1f : -1f; }

        // min wins when min > max; NaN passes through.
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                value = min;
            else if (max < value)
                value = max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                value = min;
            else if (max < value)
                value = max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (1f < value)
                return 1f;
            return value;
        }

        public static float Lerp(float from, float to, float t)
        {
            return from + (to - from) * Clamp01(t);
        }

        // Along the shorter way round; a difference of exactly 180 goes the positive way.
        public static float LerpAngle(float a, float b, float t)
        {
            float delta = Repeat(b - a, 360f);
            if (delta > 180f)
                delta -= 360f;
            return a + delta * Clamp01(t);
        }

        // A negative maxDelta moves away from the target.
        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs(target - current) <= maxDelta)
                return target;
            return current + Sign(target - current) * maxDelta;
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            target = current + DeltaAngle(current, target);
            return MoveTowards(current, target, maxDelta);
        }

        public static float SmoothStep(float from, float to, float t)
        {
            t = Clamp01(t);
            t = -2f * t * t * t + 3f * t * t;
            return to * t + from * (1f - t);
        }

        public static float Gamma(float value, float absmax, float gamma)
        {
            bool negative = value < 0f;
            float absolute = Abs(value);
            if (absolute > absmax)
                return negative ? -absolute : absolute;
            float result = Pow(absolute / absmax, gamma) * absmax;
            return negative ? -result : result;
        }

        // Relative tolerance 1e-6 with a floor of eight denormal steps; strict,
        // so two zeros compare approximately equal and NaN never does.
        public static bool Approximately(float a, float b)
        {
            return Abs(b - a) < Max(1E-06f * Max(Abs(a), Abs(b)), 1.121039E-44f);
        }

        // A critically damped spring towards target, stepped by deltaTime;
        // the polynomial approximates exp(-omega * deltaTime).
        public static float DampTowards(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            float decay = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
            float change = current - target;
            float originalTarget = target;
            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;
            float temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = (currentVelocity - omega * temp) * decay;
            float output = target + (change + temp) * decay;
            // Past the original target: stop there.
            if (0f < originalTarget - current == originalTarget < output)
            {
                output = originalTarget;
                currentVelocity = (output - originalTarget) / deltaTime;
            }
            return output;
        }

        public static float DampTowards(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed)
        {
            return DampTowards(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float DampTowards(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return DampTowards(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float DampTowardsAngle(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed)
        {
            return DampTowardsAngle(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float DampTowardsAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return DampTowardsAngle(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float DampTowardsAngle(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return DampTowards(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length)
        {
            return t - Floor(t / length) * length;
        }

        public static float PingPong(float t, float length)
        {
            t = Repeat(t, length * 2f);
            return length - Abs(t - length);
        }

        // Equal bounds (or a NaN bound) give 0.
        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0f;
                if (to < value)
                    return 1f;
                return (value - from) / (to - from);
            }
            if (to < from)
            {
                if (value < to)
                    return 1f;
                if (from < value)
                    return 0f;
                return 1f - (value - to) / (from - to);
            }
            return 0f;
        }

        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat(target - current, 360f);
            if (delta > 180f)
                delta -= 360f;
            return delta;
        }

        // The integer forms treat the value as unsigned 32 bits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClosestPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NextPowerOfTwo(int value);

        // Mirrored about both axes: only |x| and |y| count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float PerlinNoise(float x, float y);
    }
}
