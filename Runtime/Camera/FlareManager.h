#pragma once
// The lens flares of the lights: one entry per light with a flare, kept
// up to date by the lights. Nothing draws them yet.

#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Flare;

struct FlareEntry
{
    Flare* flare = nullptr;
    Vector3f position;
    bool directional = false;
    float brightness = 0.0f;
    ColorRGBAf color;
    int layerMask = 0;
    int ignoreLayers = 0;
    bool used = false;
};

class FlareManager
{
public:
    // A free entry, or a new one.
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, int layerMask, int ignoreLayers);
    void DeleteFlare(int handle);
    // Null for a handle that names no used entry.
    const FlareEntry* GetEntry(int handle) const;

private:
    std::vector<FlareEntry> m_Entries;
};

FlareManager& GetFlareManager();
