namespace NivexEngine
{
    // The automatic layout's per-script caches. Automatic layout is not built
    // yet: selecting a cache, beginning and laying out do nothing.
    internal static class GUIAutoLayoutState
    {
        internal static void GetCache(int instanceID, bool isWindow) {}
        internal static void Begin(int instanceID) {}
        internal static void Layout() {}
    }
}
