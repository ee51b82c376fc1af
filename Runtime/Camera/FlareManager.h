#pragma once
// The process-wide registry of lens-flare sources (lights with a flare and
// LensFlare components), one brightness per source and per camera that has
// a flare layer. After such a camera has rendered, the brightness values
// fade toward the source's visibility and the flares draw as screen-facing
// quads along the line from the source through the centre of the view.

#include <map>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Flare;
class Material;

struct FlareEntry
{
    ColorRGBAf color;
    // World position, or the world forward direction of a directional source.
    Vector3f position;
    // Instance ID of the Flare asset, 0 for none.
    int flare = 0;
    int layerMask = -1;
    // Layers whose colliders do not hide the flare.
    int ignoreLayers = -1;
    float brightness = 0.0f;
    bool directional = false;
    bool used = false;
};

class FlareManager
{
public:
    // The first free entry, or a new one; its brightness starts at 0 in
    // every camera.
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, int layerMask, int ignoreLayers);
    void DeleteFlare(int handle);
    // Null for a handle that names no used entry.
    const FlareEntry* GetEntry(int handle) const;

    // Keyed by the camera's instance ID.
    void AddCamera(int cameraInstanceID);
    void RemoveCamera(int cameraInstanceID);
    // Null when the camera has no array.
    const std::vector<float>* GetBrightness(int cameraInstanceID) const;

    // Fades the current camera's values (k = 3 x the frame's delta time: in
    // by k, out by k / 2) toward each source's visibility.
    void UpdateVisibility(Camera& camera);
    // For the render manager's current camera, after it has rendered.
    void RenderFlares();

    // Made from "Internal-Flare.shader" when first needed; tests give theirs.
    Material* GetMaterial();
    void SetMaterial(Material* material);

private:
    std::map<int, std::vector<float>> m_Brightness;
    std::vector<FlareEntry> m_Entries;
    int m_Material = 0;
    bool m_LookedUpBuiltinShader = false;
};

FlareManager& GetFlareManager();
