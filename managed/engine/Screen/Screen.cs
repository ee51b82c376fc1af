using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // A screen size and refresh rate; the fourth word is kept 0.
    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        private int m_Width;
        private int m_Height;
        private int m_RefreshRate;
        private int m_Reserved;

        public int width { get { return m_Width; } set { m_Width = value; } }
        public int height { get { return m_Height; } set { m_Height = value; } }
        public int refreshRate { get { return m_RefreshRate; } set { m_RefreshRate = value; } }
    }

    public enum ScreenOrientation
    {
        Unknown = 0,
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeLeft = 3,
        LandscapeRight = 4,
    }

    // The screen in its current orientation, resolution requests, the
    // cursor and which orientations the device may turn to.
    public sealed class Screen
    {
        public Screen() { }

        public static extern int width { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int height { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Resolution currentResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Resolution[] resolutions { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // A second name of resolutions kept for older scripts.
        public static Resolution[] resolutionsAlias { get { return resolutions; } }

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate);
        public static void SetResolution(int width, int height, bool fullscreen) { SetResolution(width, height, fullscreen, 0); }

        public static extern bool fullScreen { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool showCursor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool lockCursor { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern ScreenOrientation orientation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortrait { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToPortraitUpsideDown { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeLeft { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern bool autorotateToLandscapeRight { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
