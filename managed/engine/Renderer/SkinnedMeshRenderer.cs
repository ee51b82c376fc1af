using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // How many bones move each vertex; Auto follows the quality level.
    public enum SkinQuality
    {
        Auto = 0,
        Bone1 = 1,
        Bone2 = 2,
        Bone4 = 4,
    }

    // A mesh deformed by a list of bone transforms before it draws.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class SkinnedMeshRenderer : Renderer
    {
        public SkinnedMeshRenderer() { }

        // Null entries stay null; assigning null leaves no bones.
        public extern Transform[] bones { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern SkinQuality quality { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Mesh sharedMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool updateWhenOffscreen { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Kept for older scripts: reads true, ignores writes.
        public bool legacyFlag { get { ThrowIfDestroyed(); return true; } set { ThrowIfDestroyed(); } }
    }
}
