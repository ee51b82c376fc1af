using System;
using System.Collections.Generic;
using NivexEngine;

namespace NivexTests
{
    // Expected values are worked out from the math rules (double evaluation,
    // single-precision rounding at every store); bit-exact where those rules
    // fix the result.
    static class MathCheck
    {
        public static void Near(float expected, float actual, float tolerance, string what)
        {
            if (!(Math.Abs(expected - actual) <= tolerance))
                throw new AssertionFailed(what + ": expected " + expected.ToString("R") + " but was " + actual.ToString("R"));
        }

        public static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Near(expected.x, actual.x, tolerance, what + ".x");
            Near(expected.y, actual.y, tolerance, what + ".y");
            Near(expected.z, actual.z, tolerance, what + ".z");
        }

        public static void Near(Quaternion expected, Quaternion actual, float tolerance, string what)
        {
            Near(expected.x, actual.x, tolerance, what + ".x");
            Near(expected.y, actual.y, tolerance, what + ".y");
            Near(expected.z, actual.z, tolerance, what + ".z");
            Near(expected.w, actual.w, tolerance, what + ".w");
        }

        // Bit for bit (so -0 differs from +0 and NaN equals NaN).
        public static void Exact(float expected, float actual, string what)
        {
            if (BitConverter.DoubleToInt64Bits(expected) != BitConverter.DoubleToInt64Bits(actual))
                throw new AssertionFailed(what + ": expected " + expected.ToString("R") + " but was " + actual.ToString("R"));
        }

        public static void Exact(Vector3 expected, Vector3 actual, string what)
        {
            Exact(expected.x, actual.x, what + ".x");
            Exact(expected.y, actual.y, what + ".y");
            Exact(expected.z, actual.z, what + ".z");
        }

        public static void Exact(Matrix4x4 expected, Matrix4x4 actual, string what)
        {
            for (int i = 0; i < 16; i++)
                Exact(expected[i], actual[i], what + "[" + i + "]");
        }

        public static Matrix4x4 Filled(float value)
        {
            Matrix4x4 m = new Matrix4x4();
            for (int i = 0; i < 16; i++)
                m[i] = value;
            return m;
        }
    }

    public static class MathScalarTests
    {
        [Test]
        public static void DampTowardsIsBitExact()
        {
            float velocity = 0f;
            float result = Mathf.DampTowards(0f, 10f, ref velocity, 1f, float.PositiveInfinity, 0.1f);
            MathCheck.Exact(0.17263436f, result, "output");
            MathCheck.Exact(3.2757885f, velocity, "velocity");

            // The same spring for vectors, along one axis. Each vector operation
            // rounds its components, so (change + temp) * decay is rounded before
            // the addition and the output differs in the last bits.
            Vector3 velocity3 = Vector3.zero;
            Vector3 result3 = Vector3.DampTowards(Vector3.zero, new Vector3(10f, 0f, 0f), ref velocity3, 1f, float.PositiveInfinity, 0.1f);
            MathCheck.Exact(0.17263412475585938f, result3.x, "vector output");
            MathCheck.Exact(3.2757885f, velocity3.x, "vector velocity");

            // Smooth time 0 is raised to 0.0001.
            velocity = 0f;
            float raised = Mathf.DampTowards(0f, 10f, ref velocity, 0f, float.PositiveInfinity, 0.1f);
            float velocityRaised = velocity;
            velocity = 0f;
            MathCheck.Exact(Mathf.DampTowards(0f, 10f, ref velocity, 0.0001f, float.PositiveInfinity, 0.1f), raised, "smooth time 0");
            MathCheck.Exact(velocity, velocityRaised, "velocity with smooth time 0");

            // Moving fast enough to pass the target: stop on it, velocity 0.
            velocity = 1000f;
            MathCheck.Exact(10f, Mathf.DampTowards(0f, 10f, ref velocity, 1f, float.PositiveInfinity, 0.1f), "overshoot");
            MathCheck.Exact(0f, velocity, "velocity after overshoot");

            // maxSpeed 0: target becomes current; the old velocity carries on.
            velocity = 1f;
            float x = 0.2f;
            float decay = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
            MathCheck.Exact(5f + (1f * 0.1f) * decay, Mathf.DampTowards(5f, 10f, ref velocity, 1f, 0f, 0.1f), "no speed");
        }

        [Test]
        public static void ScalarHelpersFollowTheirComparisons()
        {
            float nan = float.NaN;
            MathCheck.Exact(10f, Mathf.Clamp(5f, 10f, 0f), "Clamp min wins");
            MathCheck.Exact(nan, Mathf.Clamp01(nan), "Clamp01 NaN");
            MathCheck.Exact(1f, Mathf.Clamp01(1.5f), "Clamp01 1.5");
            MathCheck.Exact(1f, Mathf.Min(nan, 1f), "Min(NaN, 1)");
            MathCheck.Exact(nan, Mathf.Min(1f, nan), "Min(1, NaN)");
            MathCheck.Exact(1f, Mathf.Max(nan, 1f), "Max(NaN, 1)");
            MathCheck.Exact(0f, Mathf.Min(new float[0]), "Min of nothing");
            MathCheck.Exact(-1f, Mathf.Min(3f, -1f, 2f), "Min of three");
            MathCheck.Exact(3f, Mathf.Max(3f, -1f, 2f), "Max of three");
            Check.Equal(-1, Mathf.Min(3, -1, 2), "int Min");
            MathCheck.Exact(1f, Mathf.Sign(0f), "Sign 0");
            MathCheck.Exact(1f, Mathf.Sign(-0f), "Sign -0");
            MathCheck.Exact(-1f, Mathf.Sign(nan), "Sign NaN");
            MathCheck.Exact(2f, Mathf.Round(2.5f), "Round 2.5");
            MathCheck.Exact(4f, Mathf.Round(3.5f), "Round 3.5");
            Check.Equal(0, Mathf.RoundToInt(-0.5f), "RoundToInt -0.5");
            Check.Equal(int.MaxValue, Mathf.RoundToInt(1e20f), "saturating");
            Check.Equal(int.MinValue, Mathf.FloorToInt(-1e20f), "saturating below");
            Check.Equal(0, Mathf.CeilToInt(nan), "NaN to int");
            MathCheck.Exact(2f, Mathf.Repeat(-1f, 3f), "Repeat");
            MathCheck.Exact(2f, Mathf.PingPong(4f, 3f), "PingPong");
            MathCheck.Exact(-20f, Mathf.DeltaAngle(10f, 350f), "DeltaAngle 10 350");
            MathCheck.Exact(180f, Mathf.DeltaAngle(0f, 180f), "DeltaAngle 0 180");
            MathCheck.Exact(-179f, Mathf.DeltaAngle(0f, 181f), "DeltaAngle 0 181");
            MathCheck.Exact(360f, Mathf.LerpAngle(350f, 10f, 0.5f), "LerpAngle");
            MathCheck.Exact(0.5f, Mathf.InverseLerp(10f, 20f, 15f), "InverseLerp up");
            MathCheck.Exact(0.5f, Mathf.InverseLerp(20f, 10f, 15f), "InverseLerp down");
            MathCheck.Exact(0f, Mathf.InverseLerp(5f, 5f, 5f), "InverseLerp equal");
            MathCheck.Exact(1f, Mathf.InverseLerp(10f, 20f, 25f), "InverseLerp beyond");
            MathCheck.Exact(3f, Mathf.MoveTowards(0f, 10f, 3f), "MoveTowards");
            MathCheck.Exact(10f, Mathf.MoveTowards(0f, 10f, 20f), "MoveTowards arrives");
            MathCheck.Exact(-1f, Mathf.MoveTowards(0f, 10f, -1f), "MoveTowards away");
            MathCheck.Exact(5f, Mathf.SmoothStep(0f, 10f, 0.5f), "SmoothStep");
            MathCheck.Exact(0f, Mathf.SmoothStep(0f, 10f, -1f), "SmoothStep below");
            Check.True(Mathf.Approximately(1f, 1.0000001f), "Approximately close");
            Check.True(!Mathf.Approximately(0f, 1e-40f), "Approximately denormal");
            Check.True(Mathf.Approximately(0f, 0f), "Approximately zeros");
            Check.True(!Mathf.Approximately(nan, nan), "Approximately NaN");
            MathCheck.Exact(-0.25f, Mathf.Gamma(-0.5f, 1f, 2f), "Gamma");
            MathCheck.Exact(2f, Mathf.Gamma(2f, 1f, 2f), "Gamma beyond absmax");
            Check.Throws<OverflowException>(() => Mathf.Abs(int.MinValue), "Abs of the smallest int");
        }

        [Test]
        public static void PowersOfTwoAndNoiseRunInTheEngine()
        {
            int[,] cases = { { 0, 0, 0 }, { 1, 1, 1 }, { 5, 8, 4 }, { 6, 8, 8 }, { 12, 16, 16 }, { 17, 32, 16 }, { 95, 128, 64 }, { 96, 128, 128 } };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                Check.Equal(cases[i, 1], Mathf.NextPowerOfTwo(cases[i, 0]), "NextPowerOfTwo " + cases[i, 0]);
                Check.Equal(cases[i, 2], Mathf.ClosestPowerOfTwo(cases[i, 0]), "ClosestPowerOfTwo " + cases[i, 0]);
            }
            Check.True(Mathf.IsPowerOfTwo(0), "0 counts as a power of two");
            Check.True(Mathf.IsPowerOfTwo(64), "64");
            Check.True(!Mathf.IsPowerOfTwo(96), "96");

            MathCheck.Exact(0.69f / 1.483f, Mathf.PerlinNoise(3f, 7f), "lattice point");
            MathCheck.Near(0.4653f, Mathf.PerlinNoise(-2f, 4f), 1e-4f, "lattice value");
            MathCheck.Exact(Mathf.PerlinNoise(3.7f, 2.2f), Mathf.PerlinNoise(-3.7f, 2.2f), "mirrored");
            MathCheck.Exact(0.6333445310592651f, Mathf.PerlinNoise(3.7f, 2.2f), "model value");
        }
    }

    public static class MathVectorTests
    {
        [Test]
        public static void HashesAreBuiltFromBitPatterns()
        {
            Check.Equal(0, new Vector3(0f, 0f, 0f).GetHashCode(), "zero");
            Check.Equal(1065353216, new Vector3(1f, 0f, 0f).GetHashCode(), "x axis");
            Check.Equal(-33554432, new Vector3(0f, 1f, 0f).GetHashCode(), "y axis");
            Check.Equal(-778043392, new Vector4(1f, 1f, 1f, 1f).GetHashCode(), "Vector4 ones");
            Check.Equal(1065353216 ^ (1065353216 << 2), new Vector2(1f, 1f).GetHashCode(), "Vector2 ones");
            Check.Equal(-778043392, new Quaternion(1f, 1f, 1f, 1f).GetHashCode(), "Quaternion ones");
            Check.Equal(-778043392, Color.white.GetHashCode(), "Color as a Vector4");
            Check.Equal(int.MinValue >> 2, new Vector3(0f, 0f, -0f).GetHashCode(), "-0 keeps its sign bit");
            // Rect mixes x with width and y with height.
            Check.Equal(1065353216 << 2, new Rect(0f, 0f, 1f, 0f).GetHashCode(), "Rect width");
            Check.Equal(1065353216 >> 2, new Rect(0f, 1f, 0f, 0f).GetHashCode(), "Rect y");
            Matrix4x4 m = Matrix4x4.identity;
            int c0 = new Vector4(1f, 0f, 0f, 0f).GetHashCode();
            int c1 = new Vector4(0f, 1f, 0f, 0f).GetHashCode();
            int c2 = new Vector4(0f, 0f, 1f, 0f).GetHashCode();
            int c3 = new Vector4(0f, 0f, 0f, 1f).GetHashCode();
            Check.Equal(c0 ^ (c1 << 2) ^ (c2 >> 2) ^ (c3 >> 1), m.GetHashCode(), "matrix of column hashes");
        }

        [Test]
        public static void EqualityThresholdAndNaN()
        {
            Check.True(new Vector3(1f, 2f, 3f) == new Vector3(1f, 2f, 3f + 5e-6f), "within the threshold");
            // (1e-5)^2 rounds to exactly the threshold, which is not below it.
            Check.True(!(new Vector3(0f, 0f, 0f) == new Vector3(0f, 0f, 1e-5f)), "at the threshold ==");
            Check.True(new Vector3(0f, 0f, 0f) != new Vector3(0f, 0f, 1e-5f), "at the threshold !=");
            Check.True(!(new Vector2(0f, 0f) == new Vector2(1e-5f, 0f)), "Vector2 at the threshold");
            Check.True(new Vector4(0f, 0f, 0f, 0f) == new Vector4(0f, 0f, 0f, 9.9e-6f), "Vector4 just inside");

            Vector3 nan = new Vector3(float.NaN, 0f, 0f);
            Vector3 sameNan = nan;
            Check.True(!(nan == sameNan), "NaN ==");
            Check.True(!(nan != sameNan), "NaN !=");
            Check.True(nan.Equals(sameNan), "NaN Equals");
            Vector4 nan4 = new Vector4(0f, 0f, 0f, float.NaN);
            Vector4 sameNan4 = nan4;
            Check.True(!(nan4 == sameNan4) && !(nan4 != sameNan4) && nan4.Equals(sameNan4), "Vector4 NaN");

            Vector3 a = new Vector3(1f, 2f, 3f);
            Vector3 b = new Vector3(1f, 2f, 3.000001f);
            Check.True(a == b && !a.Equals(b), "approximately but not exactly equal");
            Check.True(new Vector3(0f, 0f, 0f).Equals(new Vector3(-0f, 0f, 0f)), "+0 Equals -0");
            Check.True(!a.Equals(null) && !a.Equals(new Vector4(1f, 2f, 3f, 0f)), "other types");
        }

        [Test]
        public static void IndexersRejectIndicesOutsideTheirRange()
        {
            Vector2 v2 = new Vector2(1f, 2f);
            Vector3 v3 = new Vector3(1f, 2f, 3f);
            Vector4 v4 = new Vector4(1f, 2f, 3f, 4f);
            Quaternion q = Quaternion.identity;
            Color c = Color.red;
            Matrix4x4 m = Matrix4x4.identity;
            Check.Equal(2f, v2[1], "Vector2[1]");
            Check.Equal(3f, v3[2], "Vector3[2]");
            Check.Equal(4f, v4[3], "Vector4[3]");
            Check.Equal(1f, m[3, 3], "m[3, 3]");
            Check.Throws<IndexOutOfRangeException>(() => { float f = v2[2]; }, "Vector2[2]");
            Check.Throws<IndexOutOfRangeException>(() => { float f = v3[-1]; }, "Vector3[-1]");
            Check.Throws<IndexOutOfRangeException>(() => { v3[3] = 0f; }, "Vector3[3] =");
            Check.Throws<IndexOutOfRangeException>(() => { float f = v4[4]; }, "Vector4[4]");
            Check.Throws<IndexOutOfRangeException>(() => { float f = q[4]; }, "Quaternion[4]");
            Check.Throws<IndexOutOfRangeException>(() => { float f = c[-1]; }, "Color[-1]");
            Check.Throws<IndexOutOfRangeException>(() => { float f = m[16]; }, "Matrix[16]");
            Check.Throws<IndexOutOfRangeException>(() => { float f = m[-1]; }, "Matrix[-1]");
            Check.Throws<IndexOutOfRangeException>(() => m.GetRow(4), "GetRow(4)");

            // Only the combined index counts: (5, 0) is m11.
            Check.Equal(1f, m[5, 0], "m[5, 0]");
            Check.Equal(m.m12, m[1, 2], "m[1, 2] is index 9");

            // A row beyond the matrix writes the elements that exist before raising.
            Matrix4x4 partial = Matrix4x4.zero;
            try
            {
                partial.SetRow(4, new Vector4(1f, 2f, 3f, 4f));
                throw new AssertionFailed("SetRow(4) did not raise");
            }
            catch (IndexOutOfRangeException)
            {
            }
            Check.Equal(1f, partial[4], "index 4 written");
            Check.Equal(2f, partial[8], "index 8 written");
            Check.Equal(3f, partial[12], "index 12 written");
        }

        [Test]
        public static void VectorOperations()
        {
            MathCheck.Exact(Vector3.zero, new Vector3(1e-6f, 0f, 0f).normalized, "short vector");
            MathCheck.Exact(Vector3.zero, Vector3.zero.normalized, "zero vector");
            MathCheck.Exact(new Vector3(0.6f, 0.8f, 0f), new Vector3(3f, 4f, 0f).normalized, "3-4-5");
            Vector4 n4 = new Vector4(0f, 3f, 0f, 4f).normalized;
            MathCheck.Exact(0.6f, n4.y, "Vector4 normalized y");
            MathCheck.Exact(0f, new Vector4(1e-6f, 0f, 0f, 0f).normalized.x, "Vector4 short");
            Vector2 n2 = new Vector2(3f, 4f);
            n2.Normalize();
            MathCheck.Exact(0.8f, n2.y, "Vector2 Normalize");

            Vector3 a = new Vector3(1f, 2f, 3f);
            Vector3 b = new Vector3(5f, -2f, 0f);
            MathCheck.Exact(b, Vector3.Lerp(a, b, 2f), "Lerp t = 2");
            MathCheck.Exact(a, Vector3.Lerp(a, b, -1f), "Lerp t = -1");
            MathCheck.Exact(a, Vector3.MoveTowards(a, a, 1f), "MoveTowards in place");
            MathCheck.Exact(new Vector3(3f, 0f, 0f), Vector3.MoveTowards(Vector3.zero, new Vector3(10f, 0f, 0f), 3f), "MoveTowards");
            MathCheck.Exact(90f, Vector3.Angle(new Vector3(1f, 0f, 0f), Vector3.zero), "Angle to zero");
            MathCheck.Exact(Vector3.zero, Vector3.Project(a, Vector3.zero), "Project onto zero");
            MathCheck.Exact(new Vector3(1f, 0f, 0f), Vector3.Project(new Vector3(1f, 5f, 0f), new Vector3(2f, 0f, 0f)), "Project");
            MathCheck.Exact(new Vector3(1f, 1f, 0f), Vector3.Reflect(new Vector3(1f, -1f, 0f), Vector3.up), "Reflect");
            MathCheck.Exact(new Vector3(0f, 0f, 1f), Vector3.Cross(Vector3.right, Vector3.up), "Cross");
            MathCheck.Exact(5f, Vector3.Distance(new Vector3(3f, 4f, 0f), Vector3.zero), "Distance");
            Vector3 v2to3 = new Vector2(1f, 2f);
            MathCheck.Exact(new Vector3(1f, 2f, 0f), v2to3, "Vector2 to Vector3");
            Vector4 v3to4 = new Vector3(1f, 2f, 3f);
            Check.Equal(0f, v3to4.w, "Vector3 to Vector4");
            Check.True(Vector4.Project(Vector4.one, Vector4.zero).x != Vector4.Project(Vector4.one, Vector4.zero).x, "Vector4 Project onto zero is NaN");
        }

        [Test]
        public static void EngineVectorCalls()
        {
            Vector3 from = new Vector3(2f, 0f, 0f);
            Vector3 to = new Vector3(0f, 4f, 0f);
            // Direction turns, length blends; t is clamped.
            MathCheck.Near(new Vector3(1.5f * 0.70710677f, 1.5f * 0.70710677f, 0f) * 2f, Vector3.Slerp(from, to, 0.5f), 1e-5f, "Slerp half");
            MathCheck.Near(to, Vector3.Slerp(from, to, 2f), 1e-5f, "Slerp clamped");
            // A zero-length input gives the plain blend.
            MathCheck.Exact(new Vector3(0f, 2f, 0f), Vector3.Slerp(Vector3.zero, to, 0.5f), "Slerp from zero");

            Vector3 turned = Vector3.RotateTowards(from, to, 0.5f, 0f);
            MathCheck.Near(new Vector3(2f * Mathf.Cos(0.5f), 2f * Mathf.Sin(0.5f), 0f), turned, 1e-5f, "RotateTowards");

            Vector3 normal = new Vector3(2f, 0f, 0f);
            Vector3 tangent = new Vector3(1f, 1f, 0f);
            Vector3 binormal = new Vector3(5f, 5f, 5f);
            Vector3.OrthoNormalize(ref normal, ref tangent, ref binormal);
            MathCheck.Near(new Vector3(1f, 0f, 0f), normal, 1e-6f, "normal");
            MathCheck.Near(new Vector3(0f, 1f, 0f), tangent, 1e-6f, "tangent");
            MathCheck.Near(new Vector3(0f, 0f, 1f), binormal, 1e-6f, "binormal");
            Vector3 degenerate = Vector3.zero;
            Vector3 other = Vector3.zero;
            Vector3.OrthoNormalize(ref degenerate, ref other);
            MathCheck.Exact(new Vector3(1f, 0f, 0f), degenerate, "a zero normal becomes the x axis");
            MathCheck.Near(0f, Vector3.Dot(degenerate, other), 1e-6f, "tangent orthogonal to it");
            MathCheck.Near(1f, other.magnitude, 1e-6f, "tangent unit length");
        }
    }

    public static class MathQuaternionTests
    {
        static readonly List<string> s_Logged = new List<string>();
        static readonly List<LogType> s_LoggedTypes = new List<LogType>();

        static void Collect(string message, string stackTrace, LogType type)
        {
            s_Logged.Add(message);
            s_LoggedTypes.Add(type);
        }

        [Test]
        public static void EulerEqualsAngleAxisAndZeroAxesGiveIdentity()
        {
            Quaternion euler = Quaternion.Euler(0f, 90f, 0f);
            Quaternion angleAxis = Quaternion.AngleAxis(90f, Vector3.up);
            Check.True(euler == angleAxis, "Euler(0, 90, 0) == AngleAxis(90, up)");
            MathCheck.Near(angleAxis, euler, 1e-6f, "components");
            MathCheck.Near(new Quaternion(0f, 0.70710677f, 0f, 0.70710677f), angleAxis, 1e-6f, "AngleAxis");

            // The axis length does not matter: the same bits as the radian form on a unit axis.
            Quaternion longAxis = Quaternion.AngleAxis(90f, new Vector3(0f, 2f, 0f));
            Quaternion radians = Quaternion.AxisAngle(new Vector3(0f, 1f, 0f), 3.1415927f / 2f);
            Check.True(longAxis.Equals(radians), "AngleAxis(90, (0, 2, 0)) equals AxisAngle(up, pi/2)");

            Check.True(Quaternion.AngleAxis(33f, Vector3.zero).Equals(Quaternion.identity), "zero axis");
            Check.True(Quaternion.AxisAngle(new Vector3(1e-7f, 0f, 0f), 1f).Equals(Quaternion.identity), "tiny axis");

            float angle;
            Vector3 axis;
            angleAxis.ToAngleAxis(out angle, out axis);
            MathCheck.Near(90f, angle, 1e-4f, "ToAngleAxis angle");
            MathCheck.Near(Vector3.up, axis, 1e-6f, "ToAngleAxis axis");
            MathCheck.Near(Vector3.zero, Quaternion.identity.eulerAngles, 0f, "identity Euler angles");
            MathCheck.Near(new Vector3(0f, 90f, 0f), euler.eulerAngles, 1e-3f, "Euler angles back");
            // A zero quaternion is read as the identity.
            MathCheck.Near(Vector3.zero, new Quaternion(0f, 0f, 0f, 0f).eulerAngles, 0f, "zero quaternion");
        }

        [Test]
        public static void LookRotationOfZeroLogsAndGivesIdentity()
        {
            s_Logged.Clear();
            s_LoggedTypes.Clear();
            Application.RegisterLogCallback(Collect);
            Quaternion result;
            try
            {
                result = Quaternion.LookRotation(Vector3.zero);
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
            Check.True(result.Equals(Quaternion.identity), "identity");
            Check.Equal(1, s_Logged.Count, "one entry");
            Check.Equal("Look rotation viewing vector is zero", s_Logged[0], "message");
            Check.Equal(LogType.Log, s_LoggedTypes[0], "a plain log line");

            // Forward parallel to up: the turn of z onto forward.
            Quaternion up = Quaternion.LookRotation(new Vector3(0f, 3f, 0f), Vector3.up);
            MathCheck.Near(Vector3.up, up * Vector3.forward, 1e-6f, "looks up");
            Quaternion ahead = Quaternion.LookRotation(new Vector3(1f, 0f, 0f));
            MathCheck.Near(new Vector3(1f, 0f, 0f), ahead * Vector3.forward, 1e-6f, "looks along x");
            MathCheck.Near(Vector3.up, ahead * Vector3.up, 1e-6f, "keeps up");
        }

        [Test]
        public static void ProductsComparisonAndInterpolation()
        {
            Quaternion identity = Quaternion.identity;
            Check.True((identity * identity).Equals(identity), "identity * identity");
            Quaternion quarterY = new Quaternion(0f, 0.7071068f, 0f, 0.7071068f);
            MathCheck.Near(new Vector3(0f, 0f, -1f), quarterY * new Vector3(1f, 0f, 0f), 1e-6f, "rotates x to -z");
            Check.True(!(new Quaternion(0f, 0f, 0f, 1f) == new Quaternion(0f, 0f, 0f, -1f)), "q and -q differ");
            Check.True(new Quaternion(0f, 0f, 0f, 1f) == new Quaternion(0f, 0f, 0.001f, 1f), "dot 1");
            Quaternion nan = new Quaternion(float.NaN, 0f, 0f, 1f);
            Quaternion sameNan = nan;
            Check.True(!(nan == sameNan) && !(nan != sameNan) && nan.Equals(sameNan), "NaN");

            MathCheck.Exact(0f, Quaternion.Angle(identity, identity), "angle to itself");
            MathCheck.Near(180f, Quaternion.Angle(identity, new Quaternion(0f, 1f, 0f, 0f)), 1e-3f, "half turn");

            Quaternion halfY = new Quaternion(0f, 1f, 0f, 0f);
            Check.True(Quaternion.Slerp(identity, quarterY, 2f).Equals(Quaternion.Slerp(identity, quarterY, 1f)), "Slerp clamps");
            Quaternion past = Quaternion.UnclampedSlerp(identity, quarterY, 2f);
            MathCheck.Near(halfY, past, 1e-5f, "UnclampedSlerp goes past the target");
            MathCheck.Near(quarterY, Quaternion.Lerp(identity, quarterY, 5f), 1e-6f, "Lerp clamps");
            Check.True(Quaternion.RotateTowards(identity, identity, 10f) == identity, "RotateTowards in place");
            MathCheck.Near(Quaternion.AngleAxis(10f, Vector3.up), Quaternion.RotateTowards(identity, quarterY, 10f), 1e-5f, "RotateTowards by 10 degrees");

            // The conjugate, with no division by the length.
            Quaternion inverse = Quaternion.Inverse(new Quaternion(1f, 2f, 3f, 4f));
            Check.True(inverse.Equals(new Quaternion(-1f, -2f, -3f, 4f)), "Inverse");

            Quaternion fromTo = Quaternion.FromToRotation(new Vector3(3f, 0f, 0f), new Vector3(0f, 0f, 2f));
            MathCheck.Near(new Vector3(0f, 0f, 1f), fromTo * new Vector3(1f, 0f, 0f), 1e-6f, "FromToRotation");
            Check.True(Quaternion.FromToRotation(Vector3.zero, Vector3.up).Equals(identity), "FromToRotation of zero");
        }
    }

    public static class MathMatrixTests
    {
        // Rows (1, 2, 0, 0), (2, 4, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1): singular but far from zero.
        static Matrix4x4 NonZeroSingular()
        {
            Matrix4x4 m = Matrix4x4.identity;
            m.m00 = 1f;
            m.m01 = 2f;
            m.m10 = 2f;
            m.m11 = 4f;
            return m;
        }

        [Test]
        public static void SingularMatricesAreNotZeroed()
        {
            Matrix4x4 singular = NonZeroSingular();
            MathCheck.Exact(singular, Matrix4x4.Inverse(singular), "Inverse gives the argument back");
            MathCheck.Exact(singular, singular.inverse, "inverse property");

            Matrix4x4 dest = MathCheck.Filled(7f);
            Check.True(!Matrix4x4.Invert(singular, out dest), "Invert fails");
            MathCheck.Exact(MathCheck.Filled(7f), dest, "Invert leaves the destination as it was");

            MathCheck.Exact(Matrix4x4.zero, Matrix4x4.Inverse(Matrix4x4.zero), "zero matrix");
            Check.True(!Matrix4x4.Invert(Matrix4x4.zero, out dest), "Invert of zero");

            Matrix4x4 m = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.AngleAxis(30f, Vector3.up), new Vector3(2f, 2f, 2f));
            Check.True(Matrix4x4.Invert(m, out dest), "Invert of a regular matrix");
            Check.True(dest * m == Matrix4x4.identity, "inverse * m");
            Check.True(m.inverse * m == Matrix4x4.identity, "m.inverse * m");
        }

        [Test]
        public static void ProjectionElementsAreExact()
        {
            Matrix4x4 p = Matrix4x4.Perspective(60f, 1.5f, 0.3f, 1000f);
            Matrix4x4 expected = Matrix4x4.zero;
            // cot(30 degrees) as cos / sin in single precision (1 / tan is one step higher).
            expected.m00 = 1.1547005f;
            expected.m11 = 1.7320508f;
            expected.m22 = -1.0006001f;
            expected.m23 = -0.60018003f;
            expected.m32 = -1f;
            MathCheck.Exact(expected, p, "Perspective");
            MathCheck.Exact(1.7320507764816284f, p.m11, "cotangent bits");

            Matrix4x4 o = Matrix4x4.Ortho(-2f, 6f, -1f, 3f, 0.5f, 10.5f);
            Matrix4x4 ortho = Matrix4x4.identity;
            ortho.m00 = 0.25f;
            ortho.m03 = -0.5f;
            ortho.m11 = 0.5f;
            ortho.m13 = -0.5f;
            ortho.m22 = -0.2f;
            ortho.m23 = -1.1f;
            MathCheck.Exact(ortho, o, "Ortho");

            // A point on the near plane projects to depth -1.
            MathCheck.Near(-1f, p.MultiplyPoint(new Vector3(0f, 0f, -0.3f)).z, 1e-5f, "near plane depth");
        }

        [Test]
        public static void EngineMatrixCalls()
        {
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), new Quaternion(0f, 0.70710677f, 0f, 0.70710677f), new Vector3(2f, 3f, 4f));
            MathCheck.Near(new Vector3(0f, 0f, -2f), (Vector3)trs.GetColumn(0), 1e-6f, "column 0: x turned to -z, scaled");
            MathCheck.Near(new Vector3(0f, 3f, 0f), (Vector3)trs.GetColumn(1), 1e-6f, "column 1");
            MathCheck.Near(new Vector3(4f, 0f, 0f), (Vector3)trs.GetColumn(2), 1e-6f, "column 2");
            Check.True(trs.GetColumn(3).Equals(new Vector4(1f, 2f, 3f, 1f)), "translation column");
            Check.True(trs.GetRow(3).Equals(new Vector4(0f, 0f, 0f, 1f)), "bottom row");

            Matrix4x4 t = Matrix4x4.Transpose(trs);
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++)
                    MathCheck.Exact(trs[r, c], t[c, r], "transposed " + r + c);

            Check.True(Matrix4x4.identity.isIdentity, "identity");
            Matrix4x4 nearly = Matrix4x4.identity;
            nearly.m13 = 9e-6f;
            Check.True(nearly.isIdentity, "within 1e-5");
            nearly.m13 = 1.1e-5f;
            Check.True(!nearly.isIdentity, "beyond 1e-5");
            Check.True(!Matrix4x4.zero.isIdentity, "zero");
        }

        [Test]
        public static void ManagedMatrixArithmetic()
        {
            Matrix4x4 translation = Matrix4x4.identity;
            translation.m03 = 5f;
            MathCheck.Exact(new Vector3(5f, 0f, 0f), translation.MultiplyPoint3x4(Vector3.zero), "MultiplyPoint3x4");
            MathCheck.Exact(new Vector3(5f, 0f, 0f), translation.MultiplyPoint(Vector3.zero), "MultiplyPoint");
            MathCheck.Exact(new Vector3(1f, 0f, 0f), translation.MultiplyVector(new Vector3(1f, 0f, 0f)), "MultiplyVector");
            MathCheck.Exact(new Vector3(2f, 3f, 4f), Matrix4x4.Scale(new Vector3(2f, 3f, 4f)).MultiplyPoint(Vector3.one), "Scale");

            Matrix4x4 projection = Matrix4x4.zero;
            projection.m00 = 1f;
            projection.m11 = 1f;
            projection.m22 = 1f;
            projection.m32 = -1f;
            MathCheck.Exact(new Vector3(1f, 0.5f, -1f), projection.MultiplyPoint(new Vector3(2f, 1f, -2f)), "divides by w = 2");

            Matrix4x4 m = Matrix4x4.TRS(new Vector3(1f, -2f, 3f), Quaternion.Euler(10f, 20f, 30f), new Vector3(1f, 2f, 3f));
            MathCheck.Exact(m, Matrix4x4.identity * m, "identity * m");
            MathCheck.Exact(m, m * Matrix4x4.identity, "m * identity");
            Vector4 column = m * new Vector4(0f, 0f, 1f, 0f);
            Check.True(column.Equals(m.GetColumn(2)), "m * unit vector picks a column");

            Matrix4x4 close = m;
            close.m12 += 1e-6f;
            Check.True(close == m && !close.Equals(m), "== approximately, Equals exactly");
            close.m12 += 1e-3f;
            Check.True(close != m, "clearly different");
        }
    }

    public static class MathColorTests
    {
        [Test]
        public static void ColourToBytesTruncates()
        {
            Color32 c = new Color(2f, -1f, 0.5f, 1f);
            Check.Equal((byte)255, c.r, "r clamped");
            Check.Equal((byte)0, c.g, "g clamped");
            Check.Equal((byte)127, c.b, "b truncated");
            Check.Equal((byte)255, c.a, "a");
            Check.Equal((byte)254, ((Color32)new Color(0.999f, 0.0039f, 0f, 0f)).r, "0.999");
            Check.Equal((byte)0, ((Color32)new Color(0.999f, 0.0039f, 0f, 0f)).g, "0.0039");

            Color back = new Color32(255, 128, 0, 255);
            MathCheck.Exact(1f, back.r, "255");
            MathCheck.Exact(0.501960814f, back.g, "128");
            MathCheck.Exact(0f, back.b, "0");
            for (int i = 0; i < 256; i++)
            {
                Color32 original = new Color32((byte)i, (byte)i, (byte)i, (byte)i);
                Color32 roundTrip = (Color)original;
                Check.Equal((byte)i, roundTrip.r, "round trip " + i);
            }
        }

        [Test]
        public static void NamedColoursAndArithmetic()
        {
            Check.True(Color.yellow.Equals(new Color(1f, 235f / 255f, 4f / 255f, 1f)), "yellow is 235/255 and 4/255");
            MathCheck.Exact(0.921568632f, Color.yellow.g, "yellow green");
            Color[] named = { Color.red, Color.green, Color.blue, Color.white, Color.black, Color.cyan, Color.magenta, Color.gray, Color.grey, Color.clear };
            float[,] values = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 }, { 0, 0, 0, 1 }, { 0, 1, 1, 1 }, { 1, 0, 1, 1 }, { 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 0.5f, 0.5f, 1 }, { 0, 0, 0, 0 } };
            for (int i = 0; i < named.Length; i++)
                Check.True(named[i].Equals(new Color(values[i, 0], values[i, 1], values[i, 2], values[i, 3])), "named colour " + i);

            Check.Equal(1f, new Color(0.2f, 0.4f, 0.6f).a, "three components give alpha 1");
            MathCheck.Exact(1f, Color.white.grayscale, "grayscale of white");
            Check.True(Color.Lerp(Color.black, Color.clear, 0.5f).Equals(new Color(0f, 0f, 0f, 0.5f)), "Lerp includes alpha");
            Check.True(Color.Lerp(Color.black, Color.clear, 3f).Equals(Color.clear), "Lerp clamps");
            Check.True((Color.white * 0.5f).Equals(new Color(0.5f, 0.5f, 0.5f, 0.5f)), "scalar product scales alpha");
            Color a = new Color(0.5f, 0.5f, 0.5f, 1f);
            Color b = new Color(0.5f, 0.500001f, 0.5f, 1f);
            Check.True(a == b && !a.Equals(b), "== approximately, Equals exactly");
        }
    }

    public static class MathShapeTests
    {
        [Test]
        public static void RectContainmentIsHalfOpen()
        {
            Rect r = new Rect(0f, 0f, 10f, 10f);
            Check.True(r.Contains(new Vector2(0f, 0f)), "min corner");
            Check.True(r.Contains(new Vector2(9.99f, 5f)), "inside");
            Check.True(!r.Contains(new Vector2(10f, 5f)), "max x edge");
            Check.True(!r.Contains(new Vector2(5f, 10f)), "max y edge");
            Check.True(!r.Contains(new Vector2(10f, 10f)), "max corner");
            Check.True(r.Contains(new Vector3(5f, 5f, 99f)), "z ignored");
            // 1 + 1e-8 rounds to 1 before the comparison: the rectangle is empty there.
            Check.True(!new Rect(1f, 0f, 1e-8f, 1f).Contains(new Vector2(1f, 0.5f)), "maximum rounded first");
            Check.True(!new Rect(0f, 0f, -5f, 5f).Contains(new Vector2(-1f, 1f)), "negative width holds nothing");

            Rect mm = Rect.MinMaxRect(1f, 2f, 4f, 6f);
            Check.True(mm == new Rect(1f, 2f, 3f, 4f), "MinMaxRect");
            Rect moved = new Rect(0f, 0f, 10f, 10f);
            moved.xMin = 4f;
            Check.True(moved == new Rect(4f, 0f, 6f, 10f), "xMin keeps xMax");
            moved = new Rect(0f, 0f, 10f, 10f);
            moved.xMax = 4f;
            Check.True(moved == new Rect(0f, 0f, 4f, 10f), "xMax");
            moved.yMin = 2f;
            Check.True(moved == new Rect(0f, 2f, 4f, 8f), "yMin keeps yMax");

            Rect nan = new Rect(float.NaN, 0f, 1f, 1f);
            Rect sameNan = nan;
            Check.True(!(nan == sameNan) && nan != sameNan && nan.Equals(sameNan), "NaN rectangle");
        }

        [Test]
        public static void BoundsQueries()
        {
            Bounds b = new Bounds(Vector3.zero, new Vector3(2f, 2f, 2f));
            MathCheck.Exact(new Vector3(-1f, -1f, -1f), b.min, "min");
            MathCheck.Exact(new Vector3(1f, 1f, 1f), b.max, "max");
            Check.True(b.Contains(new Vector3(1f, 1f, 1f)), "corner is inside");
            Check.True(!b.Contains(new Vector3(1.0001f, 0f, 0f)), "just outside");
            MathCheck.Exact(4f, b.SqrDistance(new Vector3(3f, 0f, 0f)), "SqrDistance");
            MathCheck.Exact(0f, b.SqrDistance(new Vector3(0.5f, 1f, 0f)), "SqrDistance inside");

            float distance = 7f;
            Check.True(b.IntersectRay(new Ray(Vector3.zero, new Vector3(0f, 0f, 1f)), out distance), "from inside");
            MathCheck.Exact(-1f, distance, "negative entry distance");
            Check.True(b.IntersectRay(new Ray(new Vector3(0f, 0f, -5f), new Vector3(0f, 0f, 1f)), out distance), "from outside");
            MathCheck.Exact(4f, distance, "entry distance");
            distance = 7f;
            Check.True(!b.IntersectRay(new Ray(new Vector3(0f, 0f, -5f), new Vector3(0f, 0f, -1f)), out distance), "pointing away");
            MathCheck.Exact(7f, distance, "a miss leaves the distance");
            Check.True(b.IntersectRay(new Ray(new Vector3(0f, 0f, -5f), new Vector3(0f, 0.1f, 1f))), "short form");

            Bounds grown = b;
            grown.Expand(2f);
            MathCheck.Exact(new Vector3(2f, 2f, 2f), grown.extents, "Expand");
            Bounds empty = new Bounds(Vector3.zero, Vector3.zero);
            empty.Encapsulate(new Vector3(2f, 0f, 0f));
            MathCheck.Exact(new Vector3(1f, 0f, 0f), empty.center, "Encapsulate centre");
            MathCheck.Exact(new Vector3(1f, 0f, 0f), empty.extents, "Encapsulate extents");

            Bounds low = new Bounds(new Vector3(0.5f, 0.5f, 0.5f), Vector3.one);
            Bounds high = new Bounds(new Vector3(1.5f, 1.5f, 1.5f), Vector3.one);
            Check.True(low.Intersects(high), "touching faces intersect");
            Check.True(!low.Intersects(new Bounds(new Vector3(2.6f, 0.5f, 0.5f), Vector3.one)), "apart");
            Check.True(b == new Bounds(Vector3.zero, new Vector3(2f, 2f, 2.000001f)) && !b.Equals(new Bounds(Vector3.zero, new Vector3(2f, 2f, 2.000001f))), "== and Equals");
        }

        [Test]
        public static void RaysAndPlanes()
        {
            Ray ray = new Ray(new Vector3(1f, 0f, 0f), new Vector3(0f, 0f, 10f));
            MathCheck.Exact(new Vector3(0f, 0f, 1f), ray.direction, "normalized direction");
            MathCheck.Exact(new Vector3(1f, 0f, 3f), ray.GetPoint(3f), "GetPoint");
            ray.direction = new Vector3(1e-6f, 0f, 0f);
            MathCheck.Exact(new Vector3(1f, 0f, 0f), ray.GetPoint(5f), "a zero direction stays at the origin");

            // The normal is normalised, the distance taken from the normal as given.
            Plane quirk = new Plane(new Vector3(0f, 2f, 0f), new Vector3(0f, 1f, 0f));
            MathCheck.Exact(new Vector3(0f, 1f, 0f), quirk.normal, "normal");
            MathCheck.Exact(-2f, quirk.distance, "distance from the unnormalised normal");
            quirk.SetNormalAndPosition(new Vector3(0f, 0f, 3f), new Vector3(0f, 0f, 1f));
            MathCheck.Exact(-3f, quirk.distance, "SetNormalAndPosition likewise");

            Plane plane = new Plane(new Vector3(0f, 1f, 0f), -1f);
            Check.True(plane.GetSide(new Vector3(0f, 2f, 0f)), "above");
            Check.True(!plane.GetSide(new Vector3(0f, 1f, 0f)), "on the plane");
            Check.True(plane.SameSide(new Vector3(0f, 2f, 0f), new Vector3(0f, 3f, 0f)), "same side");
            Check.True(!plane.SameSide(new Vector3(0f, 2f, 0f), new Vector3(0f, 0f, 0f)), "opposite sides");
            Check.True(!plane.SameSide(new Vector3(0f, 1f, 0f), new Vector3(0f, 1f, 5f)), "on the plane is neither side");
            float enter;
            Check.True(plane.Raycast(new Ray(new Vector3(0f, 5f, 0f), new Vector3(0f, -1f, 0f)), out enter), "down to the plane");
            MathCheck.Exact(4f, enter, "enter");
            Check.True(!plane.Raycast(new Ray(new Vector3(0f, 5f, 0f), new Vector3(1f, 0f, 0f)), out enter), "parallel");
            MathCheck.Exact(0f, enter, "parallel enter");
            Check.True(!plane.Raycast(new Ray(new Vector3(0f, 5f, 0f), new Vector3(0f, 1f, 0f)), out enter), "plane behind");
            Check.True(enter < 0f, "negative enter behind");

            Plane three = new Plane(new Vector3(0f, 0f, 2f), new Vector3(1f, 0f, 2f), new Vector3(0f, 1f, 2f));
            MathCheck.Exact(new Vector3(0f, 0f, 1f), three.normal, "three points normal");
            MathCheck.Exact(-2f, three.distance, "three points distance");
            MathCheck.Exact(1f, three.GetDistanceToPoint(new Vector3(5f, 5f, 3f)), "distance to point");
        }
    }
}
