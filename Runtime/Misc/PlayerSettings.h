#pragma once
// The build's player options, loaded from "mainData" (manager slot 0). Of
// its many fields this player uses the start orientation, the target
// resolution and run-in-background; the others are kept so that the file's
// layout is read in full.

#include <string>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

// Which screen aspect ratios the build supports. The file order differs
// from the order in memory.
struct AspectRatios
{
    DECLARE_SERIALIZE(AspectRatios)

    bool others = true;
    bool aspect4by3 = true;
    bool aspect5by4 = true;
    bool aspect16by10 = true;
    bool aspect16by9 = true;
};

template <class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(aspect4by3, "4:3");
    transfer.Transfer(aspect5by4, "5:4");
    transfer.Transfer(aspect16by10, "16:10");
    transfer.Transfer(aspect16by9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)
    DECLARE_OBJECT_SERIALIZE()
public:
    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    void Awake(AwakeFromLoadMode mode) override {}
    // Keeps the rendering path within its three values.
    void CheckConsistency() override;

    bool GetRunInBackground() const { return runInBackground; }
    void SetRunInBackground(bool run) { runInBackground = run; }

    bool AndroidProfiler;
    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left.
    int defaultScreenOrientation;
    int targetDevice;
    int targetPlatform;
    // 0 and 2 render at the screen's native scale.
    int targetResolution;
    std::string companyName;
    std::string productName;
    int defaultScreenWidth;
    int defaultScreenHeight;
    int defaultScreenWidthWeb;
    int defaultScreenHeightWeb;
    int m_RenderingPath;
    int displayResolutionDialog;
    bool defaultIsFullScreen;
    bool useAlphaInDashboard;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;
    bool usePlayerLog;
    AspectRatios m_SupportedAspectRatios;
};

PlayerSettings& PlayerSettingsInstance();
PlayerSettings* PlayerSettingsInstanceIfExists();
