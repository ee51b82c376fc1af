using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // The engine log and debug lines for scripts.
    public sealed class Debug
    {
        // Written in place of a null message, so that logging a variable that
        // happens to be null still leaves a visible entry.
        internal const string kNullMessageText = "Null";

        const int kLevelLog = 0;
        const int kLevelWarning = 1;
        const int kLevelError = 2;

        public Debug() {}

        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            DrawLine(start, end, White());
        }

        public static void DrawRay(Vector3 start, Vector3 direction, Color color)
        {
            Vector3 end;
            end.x = start.x + direction.x;
            end.y = start.y + direction.y;
            end.z = start.z + direction.z;
            DrawLine(start, end, color);
        }

        public static void DrawRay(Vector3 start, Vector3 direction)
        {
            DrawRay(start, direction, White());
        }

        public static void Log(object message)
        {
            Internal_Log(kLevelLog, TextOf(message), null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(kLevelLog, TextOf(message), context);
        }

        public static void LogError(object message)
        {
            Internal_Log(kLevelError, message.ToString(), null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(kLevelError, message.ToString(), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(kLevelWarning, message.ToString(), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log(kLevelWarning, message.ToString(), context);
        }

        public static extern bool isDebugBuild
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Log writes a fixed text for a null message; LogError and LogWarning
        // take the text form as it is, so a null message raises the runtime's
        // null-reference exception in the caller, as scripts have come to expect.
        static string TextOf(object message)
        {
            return message != null ? message.ToString() : kNullMessageText;
        }

        static Color White()
        {
            Color white;
            white.r = 1f;
            white.g = 1f;
            white.b = 1f;
            white.a = 1f;
            return white;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();
    }
}
