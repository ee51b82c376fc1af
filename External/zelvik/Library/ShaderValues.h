#pragma once
// Values of shader objects that are either a constant of the description or
// a reference to a shader property (resolved at draw time through a property
// set, with the global set as fallback).

namespace Zelvik
{
struct FloatValue
{
    float val = 0.0f;
    // -1 when the value is the constant.
    int id = -1;

    FloatValue() = default;
    explicit FloatValue(float constant) : val(constant) {}

    // The constant is used; the property reference is dropped.
    void SetConstant(float constant)
    {
        val = constant;
        id = -1;
    }
    // The property is used; the constant stays as it was.
    void SetProperty(int propertyID) { id = propertyID; }
    bool IsConstant() const { return id == -1; }
};

struct VectorValue
{
    FloatValue x, y, z, w;
    // The property that gives the whole vector; -1 when the components are
    // resolved one by one.
    int id = -1;

    VectorValue() = default;
    VectorValue(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    FloatValue& operator[](int i) { return (&x)[i]; }
    const FloatValue& operator[](int i) const { return (&x)[i]; }

    void SetConstant(float inX, float inY, float inZ, float inW)
    {
        x.SetConstant(inX);
        y.SetConstant(inY);
        z.SetConstant(inZ);
        w.SetConstant(inW);
        id = -1;
    }
    // The whole vector comes from the property; the components stay.
    void SetProperty(int propertyID) { id = propertyID; }
};
} // namespace Zelvik
