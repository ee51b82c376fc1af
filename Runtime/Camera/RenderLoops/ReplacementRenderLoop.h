#pragma once
// Drawing a camera's visible list with another shader than the objects'
// own: each object keeps its material's properties but draws with a
// subshader of the replacement shader. With a tag, the first subshader whose
// value of that tag equals the one the object's own shader gives it; objects
// without the tag or a matching subshader are left out. Without a tag, the
// first subshader. No lights, lightmaps, batching or skybox.

#include <string>
#include <vector>

#include "Runtime/Camera/Culler.h"
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class Material;
class Shader;
struct SceneSlot;

struct ReplacementEntry
{
    // View-space z of the bounds' centre (larger is nearer).
    float viewDepth;
    int subShaderIndex;
    Material* material;
    SceneSlot* slot;
    Shader* shader;
    int materialIndex;
};

// Uses the render manager's current camera.
void RenderWithReplacementShader(const VisibleSlotList& visibleList, Shader* shader, const std::string& tag);
// Appends the entry of one material slot unless the tag finds no subshader;
// a missing material draws with the default replacement material.
void AddReplacementEntry(std::vector<ReplacementEntry>& entries, Material* material, Shader* shader, bool noTag,
                         int tagID, SceneSlot* slot, float viewDepth, int materialIndex);
// By subshader, then nearest first.
void DrawReplacementEntries(const Matrix4x4f& viewMatrix, std::vector<ReplacementEntry>& entries);
