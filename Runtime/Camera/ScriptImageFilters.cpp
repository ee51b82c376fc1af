/*
 * Connects script components to the image filter chain of the camera on the same game object.
 * Installation stores two functions in the script hooks; each one looks up that camera and adds or
 * removes an entry built from the script. The entry carries the script as an untyped pointer,
 * which its two function pointers cast back to draw the filter and to find its order.
 */
#include "Runtime/Camera/ScriptImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentHooks.h"

namespace
{
// OnRenderImage(source, destination); a null destination is the screen.
void RenderScriptFilter(void* behaviour, RenderTexture* source, RenderTexture* destination)
{
    static_cast<MonoBehaviour*>(behaviour)->RenderImage(source, destination);
}

// Filters run in the order of their components on the game object.
int ScriptFilterOrder(void* behaviour)
{
    MonoBehaviour& script = *static_cast<MonoBehaviour*>(behaviour);
    GameObject* gameObject = script.GetGameObjectPtr();
    // Looked up anew at each call rather than stored in the filter; -1 when the script has no game
    // object.
    return gameObject != nullptr ? gameObject->IndexOfComponent(&script) : -1;
}

// Adding and removing both build their entry here. Removal passes a fresh record, so an entry can
// be recognised only by its contents, not by its address.
ImageFilter FilterOf(MonoBehaviour& script)
{
    ImageFilter filter;
    filter.behaviour = &script;
    filter.render = &RenderScriptFilter;
    filter.order = &ScriptFilterOrder;
    return filter;
}

// The chain of the camera beside the script, or null.
ImageFilters* FiltersBeside(MonoBehaviour& script)
{
    GameObject* gameObject = script.GetGameObjectPtr();
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    // With no camera beside the script, adding and removing both do nothing.
    return camera != nullptr ? &camera->GetImageFilters() : nullptr;
}

void AddScriptFilter(MonoBehaviour& script)
{
    if (ImageFilters* filters = FiltersBeside(script))
        filters->AddImageFilter(FilterOf(script));
}

void RemoveScriptFilter(MonoBehaviour& script)
{
    if (ImageFilters* filters = FiltersBeside(script))
        filters->RemoveImageFilter(FilterOf(script));
}
} // namespace

void InstallScriptImageFilters()
{
    ScriptComponentHooks& hooks = GetScriptComponentHooks();
    hooks.addImageFilter = &AddScriptFilter;
    hooks.removeImageFilter = &RemoveScriptFilter;
}
