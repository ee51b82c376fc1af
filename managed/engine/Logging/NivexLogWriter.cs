using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace NivexEngine
{
    // Sends the runtime's console output to the engine's console unchanged.
    internal sealed class NivexLogWriter : TextWriter
    {
        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToNivexLog(value.ToString());
        }

        public override void Write(string value)
        {
            WriteStringToNivexLog(value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToNivexLog(string text);

        public static void Init()
        {
            Console.SetOut(new NivexLogWriter());
        }
    }

    internal static class LogWriterInstaller
    {
        public static void Install()
        {
            NivexLogWriter.Init();
        }
    }
}
