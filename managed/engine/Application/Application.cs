using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;

namespace NivexEngine
{
    public enum RuntimePlatform
    {
        OSXEditor = 0,
        OSXPlayer = 1,
        WindowsPlayer = 2,
        OSXWebPlayer = 3,
        OSXDashboardPlayer = 4,
        WindowsWebPlayer = 5,
        WiiPlayer = 6,
        WindowsEditor = 7,
        IPhonePlayer = 8,
    }

    // Levels, quitting, paths, platform facts and the web page bridge.
    public sealed partial class Application
    {
        // Between the arguments of a page call, as between the arguments of a trace line.
        private const string kParameterSeparator = ", ";

        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName) { return LoadLevelAsync(levelName, -1, true, false); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string levelName) { LoadLevelAsync(levelName, -1, true, true); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive, bool mustCompleteNextFrame);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GetStreamProgressForLevel(int levelIndex);
        public static float GetStreamProgressForLevel(string levelName) { return GetStreamProgressForLevelByName(levelName); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool CanStreamedLevelBeLoaded(int levelIndex);
        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern float GetStreamProgressForLevelByName(string levelName);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Quit();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CancelQuit();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CaptureScreenshot(string filename);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DontDestroyOnLoad(Object target);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void OpenURL(string url);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void CommitSuicide(int mode);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetBuildNivexVersion();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNumericNivexVersion(string version);

        public static extern int loadedLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string loadedLevelName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isLoadingLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int levelCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int streamedBytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isEditor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isWebPlayer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern RuntimePlatform platform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern string dataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string persistentDataPath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string temporaryCachePath { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string srcValue { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string absoluteURL { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string nivexVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool webSecurityEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string webSecurityHostUrl { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int systemLanguage { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static bool isNotEditor { get { return !isEditor; } }
        public static string absoluteURLAlias { get { return absoluteURL; } }

        // Calls a function of the page: name(arguments as script literals);
        public static void ExternalCall(string functionName, params object[] args)
        {
            StringBuilder script = new StringBuilder();
            script.Append(functionName);
            script.Append('(');
            if (args != null)
            {
                for (int i = 0; i < args.Length; i++)
                {
                    if (i != 0)
                        script.Append(kParameterSeparator);
                    script.Append(ObjectToScriptLiteral(args[i]));
                }
            }
            script.Append(')');
            script.Append(';');
            Internal_ExternalCall(script.ToString());
        }

        public static void ExternalEval(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        // The argument written as a literal of the page's script language.
        internal static string ObjectToScriptLiteral(object value)
        {
            if (value == null)
                return "null";
            if (value is string)
            {
                string text = (string)value;
                text = text.Replace("\\", "\\\\");
                text = text.Replace("\n", "\\n");
                text = text.Replace("\"", "\\\"");
                return "\"" + text + "\"";
            }
            if (value is int || value is short || value is ushort || value is byte || value is sbyte)
                return value.ToString();
            if (value is float)
                return ((float)value).ToString(CultureInfo.InvariantCulture);
            if (value is double)
                return ((double)value).ToString(CultureInfo.InvariantCulture);
            if (value is char)
            {
                char c = (char)value;
                if (c == '"')
                    return "\"\\\"\"";
                return "\"" + c + "\"";
            }
            if (value is IList)
            {
                IList list = (IList)value;
                StringBuilder array = new StringBuilder();
                array.Append("new Array(");
                for (int i = 0; i < list.Count; i++)
                {
                    if (i != 0)
                        array.Append(kParameterSeparator);
                    array.Append(ObjectToScriptLiteral(list[i]));
                }
                array.Append(')');
                return array.ToString();
            }
            return ObjectToScriptLiteral(value.ToString());
        }

        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void Internal_ExternalCall(string script);
    }
}
