using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A font asset: its glyphs, the material text draws with by default, and
    // the system font names a dynamic font asks for.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Font : Object
    {
        public Font() { }

        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string[] fontNames { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool HasCharacter(char c);
    }
}
