#include "Runtime/Input/TouchInput.h"

namespace
{
unsigned gInputFrameNumber = 0;
}

void InputStart()
{
    gInputFrameNumber = 1;
}

void TouchesEndFrame()
{
    ++gInputFrameNumber;
}

void InputShutdown()
{
}

unsigned GetInputFrameNumber()
{
    return gInputFrameNumber;
}

void ResetInputAxes()
{
}

void PauseInputHook()
{
}
