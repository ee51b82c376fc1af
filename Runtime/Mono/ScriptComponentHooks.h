#pragma once
// What a script component asks of the subsystems above scripting when it
// joins or leaves its managers: the camera on its game object runs the
// script's OnRenderImage in its filter chain, the immediate-mode GUI calls its
// OnGUI. The cameras fill the filter entries when they register, the GUI its
// entry while its manager exists; an empty entry is skipped.

class MonoBehaviour;

struct ScriptComponentHooks
{
    // Puts the behaviour's OnRenderImage into, or takes it out of, the
    // filter chain of the camera on its game object; nothing without one.
    void (*addImageFilter)(MonoBehaviour& behaviour) = nullptr;
    void (*removeImageFilter)(MonoBehaviour& behaviour) = nullptr;
    // Adds the behaviour's OnGUI to the scripts the GUI calls.
    void (*addGUIScript)(MonoBehaviour& behaviour) = nullptr;
};

// The process-wide table; filled in place.
ScriptComponentHooks& GetScriptComponentHooks();
