/*
 * Lets managed tests see native renderer state that the script API does not hand back directly,
 * and run a single skinning pass on demand. Each call resolves a managed wrapper to its native
 * object, then copies plain numbers into a new managed array or returns an int, so no native
 * pointer reaches the test. Managed code can use the calls once RegisterRendererTestInternalCalls
 * has bound them to their names.
 */
#include "RendererTestCalls.h"

#include <cmath>
#include <vector>

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Export/InternalCallRegistration.h"
#include "Runtime/Filters/Deformation/SkinMeshDispatcher.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/RecordedException.h"

namespace
{
// Start colour bytes, end colour bytes, the position count and whether the
// renderer may be drawn.
MonoArray* LineState(MonoObject* lineObject)
{
    LineRenderer* line = NativeObjectOrRecord<LineRenderer>(lineObject);
    if (line == nullptr)
        return nullptr;
    const LineParameters& p = line->GetParameters();
    // The colour bytes widen to int so that colours, count and flag fit one array. The order is
    // the contract with the managed reader: start colour at 0 to 3, end colour at 4 to 7, count at
    // 8, flag at 9.
    int state[10] = {p.m_StartColor.r, p.m_StartColor.g, p.m_StartColor.b, p.m_StartColor.a,
                     p.m_EndColor.r,   p.m_EndColor.g,   p.m_EndColor.b,   p.m_EndColor.a,
                     int(line->GetPositions().size()), line->IsDrawable() ? 1 : 0};
    return CreateManagedArrayFromBuffer(state, 10, mono_get_int32_class());
}

MonoArray* LinePositions(MonoObject* lineObject)
{
    LineRenderer* line = NativeObjectOrRecord<LineRenderer>(lineObject);
    if (line == nullptr)
        return nullptr;
    const std::vector<Vector3f>& positions = line->GetPositions();
    // Positions are flattened to x, y, z floats, so two positions give six elements; this relies
    // on Vector3f being three packed floats. An empty vector has no element 0 to point at, hence
    // the null buffer with length 0.
    return CreateManagedArrayFromBuffer(positions.empty() ? nullptr : &positions[0].x, int(positions.size() * 3),
                                        mono_get_single_class());
}

// The instance ID a component keeps for its material or mesh, as stored.
int StoredReferenceID(MonoObject* componentObject)
{
    // Resolved as a plain Object because the wrapper may be any of the three types tried below;
    // anything else yields -1.
    Object* object = NativeObjectFromManagedOrRecord(componentObject);
    if (Projector* projector = CastTo<Projector>(object))
        return projector->GetMaterialReference().GetInstanceID();
    if (Skybox* skybox = CastTo<Skybox>(object))
        return skybox->GetMaterialReference().GetInstanceID();
    if (SkinnedMeshRenderer* skin = CastTo<SkinnedMeshRenderer>(object))
        return skin->GetMeshReference().GetInstanceID();
    return -1;
}

// The flare manager's entry of a lens flare: brightness, colour r, g, b, a
// and the flare's instance ID; null while it is not registered.
MonoArray* FlareManagerEntry(MonoObject* lensFlareObject)
{
    LensFlare* lensFlare = NativeObjectOrRecord<LensFlare>(lensFlareObject);
    if (lensFlare == nullptr)
        return nullptr;
    const FlareEntry* entry = GetFlareManager().GetEntry(lensFlare->GetHandle());
    if (entry == nullptr)
        return nullptr;
    // The instance ID shares the float array, so it is exact only up to a magnitude of 16,777,216.
    float values[6] = {entry->brightness, entry->color.r, entry->color.g, entry->color.b, entry->color.a,
                       float(entry->flare)};
    return CreateManagedArrayFromBuffer(values, 6, mono_get_single_class());
}

// Runs one skin pass of the renderer; the bones per vertex it used, 0 when
// no pass ran.
int SkinOnce(MonoObject* skinObject)
{
    SkinnedMeshRenderer* skin = NativeObjectOrRecord<SkinnedMeshRenderer>(skinObject);
    if (skin == nullptr)
        return 0;
    // The dispatch record is shared and outlives a call. Clearing it first means that a set ran
    // flag below comes from this pass and not from an earlier one.
    GetLastSkinningDispatch() = SkinningDispatchRecord();
    skin->UpdateCachedMesh();
    if (!skin->SkinMesh(skin->GetChannelMask()))
        return 0;
    // A successful SkinMesh is not enough: the record must also say that a dispatch ran.
    return GetLastSkinningDispatch().ran ? GetLastSkinningDispatch().bonesPerVertex : 0;
}
} // namespace

void RegisterRendererTestInternalCalls()
{
    // The text before the colons is the managed class with its namespace, the text after it the
    // method. Both must match the managed declaration, or the runtime cannot find the call.
    AddEngineInternalCall("NivexTests.RendererNative::LineState", InternalCallEntry<&LineState>::Address());
    AddEngineInternalCall("NivexTests.RendererNative::LinePositions", InternalCallEntry<&LinePositions>::Address());
    AddEngineInternalCall("NivexTests.RendererNative::StoredReferenceID",
                          InternalCallEntry<&StoredReferenceID>::Address());
    AddEngineInternalCall("NivexTests.RendererNative::FlareManagerEntry",
                          InternalCallEntry<&FlareManagerEntry>::Address());
    AddEngineInternalCall("NivexTests.RendererNative::SkinOnce", InternalCallEntry<&SkinOnce>::Address());
}
