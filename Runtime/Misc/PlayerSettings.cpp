/*
 * Gives the player options their starting values and carries them between the object and its
 * serialized form. One Transfer template serves whatever transfer object it is given, so its call
 * order is the stored layout. The two accessors at the end fetch the instance from its global
 * manager slot.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include <algorithm>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(PlayerSettings)

PlayerSettings::PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), AndroidProfiler(false), defaultScreenOrientation(0), targetDevice(2),
      targetPlatform(1), targetResolution(0), defaultScreenWidth(1024), defaultScreenHeight(768),
      defaultScreenWidthWeb(600), defaultScreenHeightWeb(450), m_RenderingPath(1), displayResolutionDialog(1),
      defaultIsFullScreen(false), useAlphaInDashboard(false), runInBackground(false), captureSingleScreen(false),
      overrideIPodMusic(false), usePlayerLog(true)
{
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // The lone bool is padded here so that the ints after it start on an aligned position;
    // dropping this would shift every later field.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetPlatform, "targetPlatform");
    transfer.Transfer(targetResolution, "targetResolution");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(useAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // The stored name has spaces and differs from the member's, so renaming the member must leave
    // this string alone.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    // The six bools above sit back to back and are padded once, as a group.
    transfer.Align();
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    // Out-of-range values move to the nearest end: -1 becomes 0 and 7 becomes 2.
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 2);
}

PlayerSettings& PlayerSettingsInstance()
{
    // The cast is unchecked, so the slot must already hold a PlayerSettings.
    return static_cast<PlayerSettings&>(GetGlobalManager(kPlayerSettingsSlot));
}

PlayerSettings* PlayerSettingsInstanceIfExists()
{
    // Callers must test the result for null.
    return dynamic_pptr_cast<PlayerSettings>(GetGlobalManagerIfExists(kPlayerSettingsSlot));
}
