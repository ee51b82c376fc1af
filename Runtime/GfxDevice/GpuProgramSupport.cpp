/*
 * Answers with a constant, so the result depends on no device state or call order.
 */
#include "Runtime/GfxDevice/GpuProgramSupport.h"

bool CanUseGpuPrograms()
{
    return false;
}
