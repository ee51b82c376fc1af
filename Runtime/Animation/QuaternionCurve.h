#pragma once
// The typed curve records of an animation clip: rotation, position and scale
// curves keyed by the path of the transform they animate below the animated
// object, and float curves of any other property.

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoScript.h"

struct QuaternionCurve
{
    std::string path;
    AnimationCurveTpl<Quaternionf> curve;
    // Runtime only: the binder's hash of path and property, 0 until computed.
    int32_t m_BindingHash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct Vector3Curve
{
    std::string path;
    AnimationCurveTpl<Vector3f> curve;
    int32_t m_BindingHash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// Identified by path, attribute, classID and script together.
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    PPtr<MonoScript> script;
    AnimationCurve curve;
    int32_t m_BindingHash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};
