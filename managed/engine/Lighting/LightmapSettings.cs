using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    public enum LightmapsMode
    {
        Single = 0,
        Dual = 1,
    }

    // One lightmap of the level. The engine reads and writes the two fields
    // by name, so they are the whole state.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class LightmapData
    {
        internal Texture2D m_Lightmap;
        internal Texture2D m_IndirectLightmap;

        public Texture2D lightmap { get { return m_Lightmap; } set { m_Lightmap = value; } }
        // A second name of lightmap kept for older scripts.
        public Texture2D lightmapAlias { get { return m_Lightmap; } set { m_Lightmap = value; } }
        public Texture2D indirectLightmap { get { return m_IndirectLightmap; } set { m_IndirectLightmap = value; } }
    }

    // The level's lightmaps: a new array on every read, copied on every write.
    public sealed class LightmapSettings
    {
        public LightmapSettings() { }

        public static extern LightmapData[] lightmaps { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern LightmapsMode lightmapsMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
