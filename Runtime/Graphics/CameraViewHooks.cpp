/*
 * Holds the one hook table, built with empty entries on first use.
 */
#include "Runtime/Graphics/CameraViewHooks.h"

CameraViewHooks& GetCameraViewHooks()
{
    static CameraViewHooks hooks;
    return hooks;
}
