using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace NivexEngine
{
    // Turns managed stack traces into the text the native log parses: one frame
    // a line, the source location written as "(at file:line)".
    public static class StackTraceUtility
    {
        const string kLineSeparator = "\n";
        const string kTypeMessageSeparator = ": ";
        const string kInnerExceptionPrefix = "Rethrow as ";

        // Runtime trace lines that carry no frame of their own.
        const string kRethrowBoundary = "--- End of sta";
        // Where the native caller entered managed code: nothing above it is the script's.
        const string kNativeEntry = "at (wrapper runtime-invoke)";
        const string kILOffsetStart = " [0x";
        const string kTraceUtilityFrame = "NivexEngine.StackTraceUtili";
        const string kSetupCoroutineFrame = "NivexEngine.SetupCoroutin";
        const string kLogCallbackFrame = "NivexEngine.Application.CallL";
        const string kBracketOpen = "[";
        const string kBracketClose = "]";
        const string kFramePrefix = "at ";
        const string kILOffset = "[0x";
        const string kUnknownFile = "<filename unknown>";
        const string kLocation = "  in ";

        // Frames of the engine and the runtime library, as the runtime writes them.
        static readonly string[] kSystemFramePrefixes =
        {
            "at NivexEngi",
            "at NivexEdit",
            "at Mono",
            "at (wrapper manag",
            "at System",
            "at System.Diagnostics.Stac",
        };

        static string projectFolder = "";

        static StackTraceUtility()
        {
            projectFolder = "";
        }

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder == null ? "" : folder;
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return FormatStackTrace(trace);
        }

        public static string ExtractStringFromException(object exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + kLineSeparator + stackTrace;
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromException called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromException called with an object that is not an exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string trace = "";
            while (exception != null)
            {
                if (trace.Length == 0)
                    trace = exception.StackTrace;
                else
                    trace = exception.StackTrace + kLineSeparator + trace;

                string text = exception.GetType().Name;
                string exceptionMessage = exception.Message;
                if (exceptionMessage != null && exceptionMessage.Trim().Length != 0)
                    text = text + kTypeMessageSeparator + exceptionMessage;
                message = text;

                if (exception.InnerException != null)
                    trace = kInnerExceptionPrefix + text + kLineSeparator + trace;
                exception = exception.InnerException;
            }
            builder.Append(trace);
            builder.Append(kLineSeparator);
            builder.Append(FormatStackTrace(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;

            string[] lines = oldString.Split('\n');
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n')
                    continue;
                if (line.StartsWith(kRethrowBoundary))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(kNativeEntry))
                    break;

                if (stripEngineInternalInformation && i < lines.Length - 1 && IsSystemFrame(line))
                {
                    if (IsSystemFrame(lines[i + 1]))
                        continue;
                    // The last engine frame before the script's: its location is
                    // not the script's, so only the method stays.
                    int offset = line.IndexOf(kILOffsetStart);
                    if (offset != -1)
                        line = line.Substring(0, offset);
                }

                if (line.IndexOf(kTraceUtilityFrame) != -1 || line.IndexOf(kSetupCoroutineFrame) != -1 ||
                    line.IndexOf(kLogCallbackFrame) != -1)
                    continue;

                if (stripEngineInternalInformation && line.StartsWith(kBracketOpen) && line.EndsWith(kBracketClose))
                    continue;

                if (line.StartsWith(kFramePrefix))
                    line = line.Remove(0, kFramePrefix.Length);

                int ilStart = line.IndexOf(kILOffset);
                int ilEnd = ilStart == -1 ? -1 : line.IndexOf(kBracketClose, ilStart);
                if (ilStart != -1 && ilEnd > ilStart)
                    line = line.Remove(ilStart, ilEnd - ilStart + 1);

                line = line.Replace(kUnknownFile, "");
                if (projectFolder.Length != 0)
                    line = line.Replace(projectFolder, "");
                line = line.Replace('\\', '/');

                int location = line.LastIndexOf(kLocation);
                if (location != -1)
                {
                    line = line.Remove(location, kLocation.Length);
                    line = line.Insert(location, " (at ");
                    line = line + ")";
                }

                builder.Append(line);
                builder.Append(kLineSeparator);
            }
            return builder.ToString();
        }

        internal static bool IsSystemFrame(object frame)
        {
            string line = (string)frame;
            foreach (string prefix in kSystemFramePrefixes)
            {
                if (line.StartsWith(prefix))
                    return true;
            }
            return false;
        }

        internal static string FormatStackTrace(StackTrace trace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < trace.FrameCount; i++)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type declaringType = method.DeclaringType;
                if (declaringType == null)
                    continue;

                string ns = declaringType.Namespace;
                if (ns != null && ns.Length != 0)
                {
                    builder.Append(ns);
                    builder.Append(".");
                }
                builder.Append(declaringType.Name);
                builder.Append(":");
                builder.Append(method.Name);
                builder.Append("(");
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p != 0)
                        builder.Append(", ");
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(")");

                string file = frame.GetFileName();
                bool isDebugClass = declaringType.Name == "Debug" && declaringType.Namespace == "NivexEngine";
                if (file != null && !isDebugClass)
                {
                    builder.Append(" (at ");
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                        file = file.Substring(projectFolder.Length);
                    builder.Append(file);
                    builder.Append(":");
                    builder.Append(frame.GetFileLineNumber().ToString());
                    builder.Append(")");
                }
                builder.Append(kLineSeparator);
            }
            return builder.ToString();
        }
    }
}
