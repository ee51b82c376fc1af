using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// Loading assets by path, from the resources folders of the build or from a
// loaded asset bundle. The native side applies the type filter itself; the
// shorter overloads filter by NivexEngine.Object, which every asset passes.
namespace NivexEngine
{
    public sealed class Resources
    {
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);

        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] LoadAll(string path, Type systemTypeInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object GetBuiltinResource(Type type, string path);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeAll(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation UnloadUnusedAssets();

        // Only an editing environment knows asset paths; the player answers null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object LoadAssetAtPath(string assetPath, Type type);
    }

    /// <summary>
    /// a bundle of assets read from a download (<c>WWW.assetBundle</c>) in the engine's streamed
    /// form. The game-data builder makes no bundle: a game loads levels, <c>Resources.Load</c>
    /// paths and assets in its fields instead (docs/CONTENT-FORMAT.md, "Bundles").
    /// </summary>
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundle : Object
    {
        public extern Object mainAsset
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool Contains(string name);

        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object Load(string name, Type type);

        // The request's fields are filled by the native side.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AssetBundleRequest LoadAsync(string name, Type type);

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Object[] LoadAll(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Unload(bool unloadAllLoadedObjects);
    }

    // A background load of one bundle asset. The native side reads and writes
    // the three fields after the operation by position, so their order is fixed.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal AssetBundle m_Bundle;
        internal string m_AssetName;
        internal Type m_AssetType;

        private AssetBundleRequest()
        {
        }

        // Read before the load has finished, this loads the asset at once.
        public Object asset
        {
            get { return m_Bundle.Load(m_AssetName, m_AssetType); }
        }
    }
}
