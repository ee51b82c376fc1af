using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A camera's own sky material, drawn in place of the level's.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Skybox : Behaviour
    {
        public Skybox() { }

        public extern Material material { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
