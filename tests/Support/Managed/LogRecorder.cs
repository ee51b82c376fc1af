using System;
using System.Collections.Generic;
using NivexEngine;

namespace NivexTests
{
    // The messages logged while an action runs, through the script log callback.
    public static class LogRecorder
    {
        static List<string> s_Log = new List<string>();
        static void Listener(string text, string stackTrace, LogType type) { s_Log.Add(text); }

        public static List<string> Capture(Action action)
        {
            s_Log.Clear();
            Application.RegisterLogCallback(Listener);
            try { action(); }
            finally { Application.RegisterLogCallback(null); }
            return new List<string>(s_Log);
        }
    }
}
