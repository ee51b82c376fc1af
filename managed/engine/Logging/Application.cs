using System;
using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The engine's log kinds as the log callback receives them.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    public delegate void LogCallbackHandler(string condition, string stackTrace, LogType type);

    public sealed partial class Application
    {
        private static LogCallbackHandler s_LogCallback;

        public static void RegisterLogCallback(LogCallbackHandler handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        public static void RegisterLogCallbackThreaded(LogCallbackHandler handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine's log for every entry while a callback is defined.
        private static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallbackHandler callback = s_LogCallback;
            if (callback != null)
                callback(logString, stackTrace, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetLogCallbackDefined(bool defined, bool threaded);
    }
}
