#pragma once
// One event of an animation clip: a script method called with one parameter
// when playback passes its time. Events are values, copied with their clip.

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/PPtr.h"

class AnimationState;

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data;  // the string parameter
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Runtime only: the state firing the event while it is dispatched.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
