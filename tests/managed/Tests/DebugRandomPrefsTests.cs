using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using NivexEngine;

namespace NivexTests
{
    // The script generator worked out from its definition: a 128-bit xorshift
    // with fixed derivations. Every float step is rounded to single precision
    // explicitly, and the C library's single-precision functions stand for
    // the engine's, so the results must agree to the bit.
    sealed class XorshiftModel
    {
        [DllImport("libm.so.6")] static extern float cosf(float x);
        [DllImport("libm.so.6")] static extern float sinf(float x);
        [DllImport("libm.so.6")] static extern float powf(float x, float y);
        [DllImport("libm.so.6")] static extern float sqrtf(float x);

        public uint x, y, z, w;

        public XorshiftModel(uint seed)
        {
            x = seed;
            y = unchecked(1812433253u * x + 1u);
            z = unchecked(1812433253u * y + 1u);
            w = unchecked(1812433253u * z + 1u);
        }

        public uint Next()
        {
            uint t = x ^ (x << 11);
            x = y;
            y = z;
            z = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            return w;
        }

        public float Value() { return (float)((float)(Next() & 0x7FFFFF) * (1f / 8388608f)); }

        public float Range(float a, float b)
        {
            float c = Value();
            float fromB = (float)((float)(1f - c) * b);
            float fromA = (float)(c * a);
            return (float)(fromB + fromA);
        }

        public int Range(int min, int max)
        {
            if (min < max)
                return unchecked((int)((uint)min + Next() % (uint)(max - min)));
            if (max < min)
                return unchecked((int)((uint)min - Next() % (uint)(min - max)));
            return min;
        }

        public Vector3 OnUnitSphere()
        {
            float pz = Range(-1f, 1f);
            float angle = Range(0f, 6.2831855f);
            float ring = sqrtf((float)(1f - (float)(pz * pz)));
            Vector3 p;
            p.x = (float)(ring * cosf(angle));
            p.y = (float)(ring * sinf(angle));
            p.z = pz;
            return p;
        }

        public Vector3 InsideUnitSphere()
        {
            Vector3 p = OnUnitSphere();
            float r = powf(Value(), 0.33333334f);
            p.x = (float)(p.x * r);
            p.y = (float)(p.y * r);
            p.z = (float)(p.z * r);
            return p;
        }

        public Vector2 InsideUnitCircle()
        {
            float angle = Range(0f, 6.2831855f);
            float r = powf(Range(0f, 1f), 0.5f);
            Vector2 p;
            p.x = (float)(cosf(angle) * r);
            p.y = (float)(sinf(angle) * r);
            return p;
        }

        public Quaternion Rotation()
        {
            float qx = Range(-1f, 1f), qy = Range(-1f, 1f), qz = Range(-1f, 1f), qw = Range(-1f, 1f);
            float sum = (float)((float)((float)((float)(qx * qx) + (float)(qy * qy)) + (float)(qz * qz)) + (float)(qw * qw));
            float length = sqrtf(sum);
            Quaternion q;
            if (length < 1e-5f)
            {
                q.x = 0f; q.y = 0f; q.z = 0f; q.w = 1f;
                return q;
            }
            q.x = (float)(qx / length); q.y = (float)(qy / length); q.z = (float)(qz / length); q.w = (float)(qw / length);
            if (q.w < 0f)
            {
                q.x = -q.x; q.y = -q.y; q.z = -q.z; q.w = -q.w;
            }
            return q;
        }
    }

    public static class DebugRandomPrefsTests
    {
        static List<string> s_Texts = new List<string>();
        static List<LogType> s_Types = new List<LogType>();

        static void Listener(string text, string stackTrace, LogType type)
        {
            s_Texts.Add(text);
            s_Types.Add(type);
        }

        static void CaptureLog(Action action)
        {
            s_Texts.Clear();
            s_Types.Clear();
            Application.RegisterLogCallback(Listener);
            try
            {
                action();
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
        }

        static int Bits(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0); }

        static void SameFloat(float expected, float actual, string what)
        {
            Check.Equal(Bits(expected), Bits(actual), what + " (expected " + expected.ToString("R") + ", was " + actual.ToString("R") + ")");
        }

        [Test]
        public static void DebugLevelsReachTheLogCallbackWithTheirTypes()
        {
            NivexEngine.Object context = Native.CreateEngineObject();
            CaptureLog(() =>
            {
                Debug.Log("plain");
                Debug.Log(42, context);
                Debug.LogWarning("careful");
                Debug.LogWarning("careful here", context);
                Debug.LogError("broken");
                Debug.LogError("broken here", context);
            });
            Check.Equal(6, s_Texts.Count, "one entry per call");
            string[] texts = { "plain", "42", "careful", "careful here", "broken", "broken here" };
            LogType[] types = { LogType.Log, LogType.Log, LogType.Warning, LogType.Warning, LogType.Error, LogType.Error };
            for (int i = 0; i < texts.Length; i++)
            {
                Check.Equal(texts[i], s_Texts[i], "text " + i);
                Check.Equal(types[i], s_Types[i], "type " + i);
            }
            Native.DestroyEngineObject(context);
        }

        [Test]
        public static void NullMessagesWriteTheNullTextOnlyThroughLog()
        {
            CaptureLog(() =>
            {
                Debug.Log(null);
                Check.Throws<NullReferenceException>(() => Debug.LogWarning(null), "LogWarning(null)");
                Check.Throws<NullReferenceException>(() => Debug.LogError(null), "LogError(null)");
            });
            Check.Equal(1, s_Texts.Count, "only Log writes an entry for a null message");
            Check.Equal("Null", s_Texts[0], "null text");
            Check.Equal(LogType.Log, s_Types[0], "Log(null) logs at the log level");
        }

        [Test]
        public static void DebugLinesAndBreaksDoNothing()
        {
            Vector3 a = new Vector3(), b = new Vector3();
            b.x = 1f;
            CaptureLog(() =>
            {
                Debug.DrawLine(a, b);
                Debug.DrawLine(a, b, new Color());
                Debug.DrawRay(a, b);
                Debug.DrawRay(a, b, new Color());
                Debug.Break();
                Debug.DebugBreak();
            });
            Check.Equal(0, s_Texts.Count, "nothing logged");
            Check.Equal(false, Debug.isDebugBuild, "no build settings: not a debug build");
        }

        [Test]
        public static void SeedOneGivesTheModelSequence()
        {
            NivexEngine.Random.seed = 1;
            Check.Equal(1, NivexEngine.Random.seed, "the seed reads back until the next draw");
            XorshiftModel model = new XorshiftModel(1);

            for (int round = 0; round < 20; round++)
            {
                string at = "round " + round + ": ";
                SameFloat(model.Value(), NivexEngine.Random.value, at + "value");
                Check.Equal(model.Range(0, 10), NivexEngine.Random.Range(0, 10), at + "Range(0, 10)");
                SameFloat(model.Range(0f, 1f), NivexEngine.Random.Range(0f, 1f), at + "Range(0f, 1f)");

                Vector3 expected = model.InsideUnitSphere();
                Vector3 actual = NivexEngine.Random.insideUnitSphere;
                SameFloat(expected.x, actual.x, at + "insideUnitSphere.x");
                SameFloat(expected.y, actual.y, at + "insideUnitSphere.y");
                SameFloat(expected.z, actual.z, at + "insideUnitSphere.z");

                Quaternion q = model.Rotation();
                Quaternion r = NivexEngine.Random.rotation;
                SameFloat(q.x, r.x, at + "rotation.x");
                SameFloat(q.y, r.y, at + "rotation.y");
                SameFloat(q.z, r.z, at + "rotation.z");
                SameFloat(q.w, r.w, at + "rotation.w");
                Check.True(r.w >= 0f, at + "rotation has w >= 0");

                expected = model.OnUnitSphere();
                actual = NivexEngine.Random.onUnitSphere;
                SameFloat(expected.x, actual.x, at + "onUnitSphere.x");
                SameFloat(expected.y, actual.y, at + "onUnitSphere.y");
                SameFloat(expected.z, actual.z, at + "onUnitSphere.z");

                Vector2 circle = model.InsideUnitCircle();
                Vector2 point = NivexEngine.Random.insideUnitCircle;
                SameFloat(circle.x, point.x, at + "insideUnitCircle.x");
                SameFloat(circle.y, point.y, at + "insideUnitCircle.y");

                Check.Equal(model.Range(3, 0), NivexEngine.Random.RangeAlias(3, 0), at + "Range(3, 0)");
                SameFloat(model.Range(-5f, 5f), NivexEngine.Random.RangeAlias(-5f, 5f), at + "Range(-5f, 5f)");
                Check.Equal(unchecked((int)model.x), NivexEngine.Random.seed, at + "seed reads the first state word");
            }
        }

        [Test]
        public static void SeedZeroAndEqualBoundsFollowTheDefinition()
        {
            NivexEngine.Random.seed = 0;
            Check.Equal(0, NivexEngine.Random.seed, "seed 0");
            // State (0, 1, 1812433254, 1900727103): the first draw is computable by hand.
            uint t = 0u;
            uint w = 1900727103u;
            uint first = w ^ (w >> 19) ^ t ^ (t >> 8);
            Check.Equal(5, NivexEngine.Random.Range(5, 5), "equal bounds give min");
            Check.Equal(0, NivexEngine.Random.seed, "equal bounds draw nothing");
            Check.True(NivexEngine.Random.value < 1f, "a draw");
            Check.Equal(1, NivexEngine.Random.seed, "one draw moves x to the old y");
            NivexEngine.Random.seed = 0;
            Check.Equal((int)(first % 7u), NivexEngine.Random.Range(0, 7), "first draw from seed 0");
            for (int i = 0; i < 200; i++)
            {
                Check.Equal(0, NivexEngine.Random.Range(0, 1), "Range(0, 1) is always 0");
                int down = NivexEngine.Random.Range(3, 0);
                Check.True(down >= 1 && down <= 3, "Range(3, 0) is 3, 2 or 1");
                float value = NivexEngine.Random.value;
                Check.True(value >= 0f && value < 1f, "value in [0, 1)");
            }
        }

        static object CallPrivate(Type type, string name, params object[] args)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
            try
            {
                return method.Invoke(null, args);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        [Test]
        public static void PreferencesSetGetDeleteAndSave()
        {
            PlayerPrefs.DeleteAll();
            Check.Equal(0, PlayerPrefs.GetInt("missing"), "GetInt default");
            Check.Equal(0f, PlayerPrefs.GetFloat("missing"), "GetFloat default");
            Check.Equal("", PlayerPrefs.GetString("missing"), "GetString default is empty, not null");
            Check.Equal(7, PlayerPrefs.GetInt("missing", 7), "given default");
            Check.Equal("d", PlayerPrefs.GetString("missing", "d"), "given string default");
            Check.Equal(false, PlayerPrefs.HasKey("missing"), "HasKey of a missing key");

            PlayerPrefs.SetInt("score", 12);
            PlayerPrefs.SetFloat("volume", 2.5f);
            PlayerPrefs.SetString("name", "J\u00f6rg \u65e5\u672c");
            Check.Equal(12, PlayerPrefs.GetInt("score", 3), "int");
            Check.Equal(2.5f, PlayerPrefs.GetFloat("volume"), "float");
            Check.Equal(2, PlayerPrefs.GetInt("volume", 9), "a float reads as its integer part");
            Check.Equal(12f, PlayerPrefs.GetFloat("score"), "an int reads as a float");
            Check.Equal("J\u00f6rg \u65e5\u672c", PlayerPrefs.GetString("name"), "UTF-8 round trip");
            Check.True(PlayerPrefs.HasKey("score") && PlayerPrefs.HasKey("name"), "HasKey");

            PlayerPrefs.DeleteKey("score");
            Check.Equal(false, PlayerPrefs.HasKey("score"), "deleted key");
            Check.Equal(4, PlayerPrefs.GetInt("score", 4), "deleted key gives the default");
            PlayerPrefs.Save();
            Check.Equal(2.5f, PlayerPrefs.GetFloat("volume"), "Save keeps the values");

            PlayerPrefs.DeleteAll();
            Check.True(!PlayerPrefs.HasKey("volume") && !PlayerPrefs.HasKey("name"), "DeleteAll removes every key");
        }

        [Test]
        public static void RefusedPreferenceRaisesTheWriteException()
        {
            CallPrivate(typeof(PlayerPrefs), "ThrowUnlessStored", true);
            PlayerPrefsWriteException e = Check.Throws<PlayerPrefsWriteException>(
                () => CallPrivate(typeof(PlayerPrefs), "ThrowUnlessStored", false), "refused value");
            Check.Equal("Could not store the preference value.", e.Message, "message");
            Check.True(typeof(PlayerPrefsWriteException).BaseType == typeof(Exception), "derives directly from Exception");
        }

        [Test]
        public static void SystemInfoGivesFixedAndDeviceValues()
        {
            Check.Equal("ARMv6", SystemInfo.processorType, "processor");
            Check.Equal(1, SystemInfo.processorCount, "processor count");
            Check.Equal(90, SystemInfo.systemMemorySize, "system memory");
            Check.Equal(-1, SystemInfo.graphicsPixelFillrate, "fill rate");
            Check.True(SystemInfo.operatingSystem.StartsWith("Linux "), "system name and version: " + SystemInfo.operatingSystem);
            Check.Equal(iPhoneSettings.systemName + " " + iPhoneSettings.systemVersion, SystemInfo.operatingSystem,
                        "the system's name and release");

            // The host's headless target: the capabilities read from Mesa's context.
            Check.True(Native.HasHeadlessTarget(), "the host has its headless device");
            Check.True(SystemInfo.graphicsMemorySize > 0, "video memory: " + SystemInfo.graphicsMemorySize);
            Check.True(SystemInfo.graphicsDeviceName != "", "device name after the probe");
            Check.True(SystemInfo.graphicsDeviceVersion.StartsWith("OpenGL ES-CM 1.1"), "version: " + SystemInfo.graphicsDeviceVersion);
            Check.Equal(false, SystemInfo.supportsVertexPrograms, "vertex programs");
            Check.Equal(true, SystemInfo.supportsRenderTextures, "render textures over framebuffer objects");
            Check.Equal(SystemInfo.supportsRenderTextures, SystemInfo.supportsImageEffects, "image effects need render textures");
            Check.Equal(false, SystemInfo.supportsShadows, "shadows");
            foreach (int format in new int[] { -1, 1000 })
                Check.Equal(false, SystemInfo.SupportsRenderTextureFormat(format), "format " + format);
            Check.Equal(true, SystemInfo.SupportsRenderTextureFormat(0), "the colour format");
        }

        [Test]
        public static void ProfilerIsUnsupportedAndSaysSo()
        {
            Check.Equal(false, Profiler.supported, "supported");
            Check.Equal(false, Profiler.enabled, "enabled");
            Check.True(Profiler.logFile == null, "log file");
            Check.Equal(0u, Profiler.usedHeapSize, "heap size");
            CaptureLog(() =>
            {
                Profiler.BeginSample("sample");
                Profiler.EndSample();
                Profiler.enabled = true;
                Profiler.logFile = "profile.log";
            });
            Check.Equal(2, s_Texts.Count, "both setters report");
            Check.Equal("Profiler is not supported in this build", s_Texts[0], "message");
            Check.Equal(LogType.Error, s_Types[1], "as an error");
            Check.Equal(false, Profiler.enabled, "still not enabled");

            NivexException e = Check.Throws<NivexException>(() => NivexEngineInternal.Reproduction.CaptureScreenshot(), "screenshot");
            Check.Equal("This method only works with internal development builds.", e.Message, "message");
        }
    }
}
