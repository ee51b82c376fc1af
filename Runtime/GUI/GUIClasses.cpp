#include "Runtime/GUI/GUIClasses.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"

void RegisterGUIClasses()
{
    Font::RegisterClassStub();
    GUITexture::RegisterClassStub();
    GUIText::RegisterClassStub();
    GUIElement::RegisterClassStub();

    // Cached text meshes age out every frame and go at every level change.
    GetPlayerLoopHooks().garbageCollectTextMeshes = &TextMeshGenerator2::GarbageCollect;
    GetLevelLoadingHooks().clearTextMeshCache = &TextMeshGenerator2::ClearCache;
}
