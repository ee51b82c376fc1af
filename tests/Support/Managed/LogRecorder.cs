using System;
using System.Collections.Generic;
using NivexEngine;

namespace NivexTests
{
    // The messages logged while an action runs, through the script log callback.
    public static class LogRecorder
    {
        static List<string> s_Log = new List<string>();
        static List<LogType> s_Types = new List<LogType>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text); s_Types.Add(type); }

        public static List<string> Capture(Action action)
        {
            s_Log.Clear();
            s_Types.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return new List<string>(s_Log);
        }

        // Only the errors, failed assertions and exceptions logged while an
        // action runs.
        public static List<string> CaptureErrors(Action action)
        {
            Capture(action);
            List<string> errors = new List<string>();
            for (int i = 0; i < s_Log.Count; i++)
            {
                if (s_Types[i] == LogType.Error || s_Types[i] == LogType.Assert || s_Types[i] == LogType.Exception)
                    errors.Add(s_Log[i]);
            }
            return errors;
        }
    }
}
