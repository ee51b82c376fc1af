using System;
using System.Runtime.InteropServices;

// Classes the engine looks up by name once the assemblies load. Each area's
// members arrive with that area; the classes exist now so that the lookup
// finds every one of them.
namespace NivexEngine
{
    [StructLayout(LayoutKind.Sequential)] public struct Particle { }
    [StructLayout(LayoutKind.Sequential)] public struct BoneWeight { }

    [StructLayout(LayoutKind.Sequential)] public class Texture : Object { }
    [StructLayout(LayoutKind.Sequential)] public class RenderTexture : Texture { }
    [StructLayout(LayoutKind.Sequential)] public sealed class Texture2D : Texture { }
    [StructLayout(LayoutKind.Sequential)] public class Mesh : Object { }
    [StructLayout(LayoutKind.Sequential)] public sealed class Font : Object { }

    public sealed class RPC : Attribute { }

    // The yield instructions and the Coroutine and AsyncOperation handles live in Scripting/Coroutines.cs,
    // AssetBundleRequest in Resources/Resources.cs, WWW in Utils/WWW.cs.
}
