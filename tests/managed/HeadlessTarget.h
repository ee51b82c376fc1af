#pragma once
// The managed test host's headless target: a 128 x 128 RGBA8 surface on
// Mesa's surfaceless EGL, the system GL table under the recording table
// (calls are logged and still reach Mesa), the graphics device, the shader
// system and the built-in resources of the player's data folder, and the GUI
// manager. Test-only internal calls drive GUI frames and read pixels back.

#include <string>

class GLESRecorder;

// False (with the reason printed) when no headless context can be made; the
// host then runs the tests without it and the drawing tests fail.
bool StartHeadlessTarget(const std::string& builtinResourcesFolder);
void StopHeadlessTarget();
// Null before StartHeadlessTarget.
GLESRecorder* HeadlessRecorder();

// Registers the NivexTests.Native calls of the headless target.
void RegisterHeadlessTargetInternalCalls();

enum
{
    kHeadlessTargetSize = 128
};
