#include "Runtime/GUI/GUIClasses.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshGenerator2.h"
#include "Runtime/GUI/GameGUIState.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PlayerLoopHooks.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// The in-game GUI's control-ID list lives natively; its managed face gets the address.
void MakeInGameIDList(const EngineClassCache& classes)
{
    if (classes.idList == nullptr)
        return;
    GameGUIState& gui = GetGameGUIState();
    gui.m_WindowListHandle = CreateManagedObjectWithNativePointer(&gui.m_InGameIDList, classes.idList);
}
} // namespace

void RegisterGUIClasses()
{
    Font::RegisterClassStub();
    GUITexture::RegisterClassStub();
    GUIText::RegisterClassStub();
    GUIElement::RegisterClassStub();

    // Cached text meshes age out every frame and go at every level change.
    GetPlayerLoopHooks().garbageCollectTextMeshes = &TextMeshGenerator2::GarbageCollect;
    GetLevelLoadingHooks().clearTextMeshCache = &TextMeshGenerator2::ClearCache;
    SetEngineAssemblyLoadedFunction(&MakeInGameIDList);
}
