using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace NivexEngine
{
    // One named cache of the download cache, as the native index fills it.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;   // low 32 bits of the bytes the cache occupies
        public int expires;     // seconds since 1970
    }

    // A file of a cached bundle version. The runtime looks the class up but
    // hands none out: cached downloads are not offered on this platform.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class CachedFile
    {
        private CachedFile()
        {
        }
    }

    // The download cache of streamed bundles.
    public static class Caching
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanCache();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CleanNamedCache(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool DeleteFromCache(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetVersionFromCache(string url);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsVersionCached(string url, int version);

        public static extern CacheIndex[] index
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern long spaceFree
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern long spaceOccupied
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern int spaceAvailable
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern int spaceUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public static extern int expirationDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool ready
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
    }
}
