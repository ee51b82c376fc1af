#pragma once
// The graphics device over the recording GL table (no context): the engine's
// device code runs its uploads and draws against recorded calls.

#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"
#include "Runtime/GfxDevice/opengles/GLESTypes.h"

inline GLESRecorder* InstallRecordingGfxDevice()
{
    GLESRecorder* calls = new GLESRecorder();
    calls->AnswerIntegers(gl::MAX_TEXTURE_UNITS, {2});
    calls->Install();
    GfxDevice::ReadCapabilities();
    SetShellCreateGfxDeviceFunction([]() -> GfxDevice* { return new GfxDevice(); });
    if (!InitializeGfxDevice())
        std::fprintf(stderr, "no graphics device on the recording table; uploads are not exercised\n");
    return calls;
}
