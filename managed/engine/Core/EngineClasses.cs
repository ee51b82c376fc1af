using System;
using System.Runtime.InteropServices;

// Classes the engine looks up by name once the assemblies load. Each area's
// members arrive with that area; the classes exist now so that the lookup
// finds every one of them.
namespace NivexEngine
{

    [StructLayout(LayoutKind.Sequential)] public sealed class Font : Object { }

    public sealed class RPC : Attribute { }

    // The yield instructions and the Coroutine and AsyncOperation handles live in Scripting/Coroutines.cs,
    // AssetBundleRequest in Resources/Resources.cs, WWW in Utils/WWW.cs.
}
