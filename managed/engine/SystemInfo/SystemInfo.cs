using System.Runtime.CompilerServices;

namespace NivexEngine
{
    // Facts about the device the player runs on.
    public sealed class SystemInfo
    {
        public SystemInfo() {}

        public static extern string operatingSystem { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string processorType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int processorCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // In megabytes.
        public static extern int systemMemorySize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // In megabytes.
        public static extern int graphicsMemorySize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string graphicsDeviceName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string graphicsDeviceVendor { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsDeviceID { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsDeviceVendorID { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string graphicsDeviceVersion { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int graphicsShaderLevel { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // -1: not known.
        public static extern int graphicsPixelFillrate { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsShadows { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsRenderTextures { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsImageEffects { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool supportsVertexPrograms { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // False for a format the device cannot render into, and for values
        // that name no format.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SupportsRenderTextureFormat(int format);
    }
}
