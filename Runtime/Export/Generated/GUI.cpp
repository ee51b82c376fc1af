// Internal-call bodies of the GUI class: depth, enabled flag, tint colours
// and the GUI materials.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Links the GUI class to the immediate-mode GUI manager, the global tint colours and the shared
// GUI materials. Depth goes through the manager, which may not exist, while colours and the
// enabled flag are set through free functions. Materials reach the scripts as managed wrappers,
// created on demand, and a missing material becomes null.
MonoObject* Wrapper(Material* material)
{
    return material != nullptr ? GetOrCreateManagedObject(material) : nullptr;
}
} // namespace

extern "C" int GUI_CUSTOM_get_depth()
{
    ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists();
    // Without a manager the depth reads as 1, and setting it has no effect.
    return gui != nullptr ? gui->GetDepth() : 1;
}

extern "C" void GUI_CUSTOM_set_depth(int depth)
{
    if (ImmediateGUIManager* gui = GetImmediateGUIManagerIfExists())
        gui->SetDepth(depth);
}

extern "C" void GUI_CUSTOM_Internal_SetEnabled(mono_bool enabled)
{
    SetGUIEnabled(enabled != 0);
}

extern "C" void GUI_CUSTOM_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf* color, const ColorRGBAf* background,
                                                               const ColorRGBAf* content)
{
    // Each tint is optional: a null pointer leaves that colour as it was.
    if (color != nullptr)
        SetGUIColor(*color);
    if (background != nullptr)
        SetGUIBackgroundColor(*background);
    if (content != nullptr)
        SetGUIContentColor(*content);
}

extern "C" void GUI_CUSTOM_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

extern "C" MonoObject* GUI_CUSTOM_get_blitMaterial()
{
    return Wrapper(GetGUIBlitMaterial());
}

extern "C" MonoObject* GUI_CUSTOM_get_blendMaterial()
{
    return Wrapper(GetGUIClipMaterial());
}

extern "C" mono_bool GUI_CUSTOM_get_usePageScrollbars()
{
    // A fixed answer; no setting is consulted.
    return 1;
}

extern "C" void GUI_CUSTOM_InternalRepaintEditorWindow()
{
}

// The registration entries of the bodies above (written from the manifest).
#include "Runtime/Export/Generated/GUI.entries.inc"
