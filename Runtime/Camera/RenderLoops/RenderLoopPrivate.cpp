/*
 * Draws what a camera sees with the vertex-lit path. DoRenderLoop turns each material of each
 * visible renderer into a record, puts it in the opaque or the transparent list by its queue, and
 * runs VertexRenderLoop on the first, then the skybox, then the second. PrepareAndRun chooses
 * sub-shaders, gathers lights, expands records into one element per suitable pass and sorts these.
 * Run then walks the elements, sets device state only where it differs from the previous draw, and
 * passes the renderers to a BatchRenderer. That batch has to be flushed before any state change,
 * because its draws are deferred.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include <algorithm>

#include "External/zelvik/Library/IntShader.h"
#include "External/zelvik/Library/Pass.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Layout of PassElement::word: the pass index in the low 8 bits, the flags above them.
enum
{
    kFirstPassBit = 1 << 16,
    kMultiPassBit = 1 << 17,
    kPassIndexMask = 0xFF,
    // Inclusive: queue 2500 is still opaque, 2501 is transparent.
    kOpaqueQueueMax = 2500,
};

// The state two consecutive draws share when they go into one batch.
struct RenderStateKey
{
    int transformType = -1;
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = -1;
    int pass = -1;
    // Points into the light buffer of the current run and is compared by content.
    const ObjectLightList* lights = nullptr;
    int lightmapIndex = -1;
    Vector4f lightmapST = Vector4f(0, 0, 0, 0);

    bool operator==(const RenderStateKey& o) const
    {
        if (transformType != o.transformType || material != o.material || shader != o.shader ||
            subShader != o.subShader || pass != o.pass || lightmapIndex != o.lightmapIndex ||
            !(lightmapST == o.lightmapST))
            return false;
        // A default key has no lights and so equals nothing, which makes the first element of a
        // run set up its state.
        if (lights == nullptr || o.lights == nullptr || lights->count != o.lights->count)
            return false;
        // The order counts too: the same lights listed in another order are a different state.
        return std::equal(lights->lights, lights->lights + lights->count, o.lights->lights);
    }
};

bool LightmappedAt(const LightmapSettings* settings, int index)
{
    return settings != nullptr && settings->GetLightmapTextures(index).lightmap != 0;
}
} // namespace

// Lives as long as its context, so its containers keep their capacity between frames. The context
// and list pointers are set afresh by PrepareAndRun and refer to the caller's data.
class VertexRenderLoop
{
public:
    VertexRenderLoop() : m_LightBuffer(8192), m_Scratch(8192) { m_Objects.reserve(256); }

    void PrepareAndRun(RenderLoop& context, std::vector<RenderObjectData>& list, bool opaque);

private:
    // Parallel to the record list: entry n belongs to record n. A negative subShader means the
    // record has no elements.
    struct ObjectEntry
    {
        int subShader;
        size_t lightListOffset;
    };
    // The unit that is sorted and drawn, one pass of one record. Sorting these small pairs leaves
    // the records in place, so the indices stay valid.
    struct PassElement
    {
        int record;
        int word;
    };

    bool OpaqueLess(const PassElement& a, const PassElement& b) const;
    bool TransparentLess(const PassElement& a, const PassElement& b) const;
    void Run();
    void CallRenderables(int upTo, bool inclusive);

    RenderLoop* m_Context = nullptr;
    std::vector<RenderObjectData>* m_List = nullptr;
    std::vector<ObjectEntry> m_Objects;
    std::vector<PassElement> m_Elements;
    ScratchBuffer m_LightBuffer;
    ScratchBuffer m_Scratch;
    BatchRenderer m_Batch;
    // Moves only forward within a Run, so that no renderable is called twice in it.
    RenderManager::Renderables::const_iterator m_NextRenderable;
};

// A bit set matched against the low 16 bits of a pass word. Bit 0 is soft vegetation, and it is
// clear when there are no quality settings.
int GetAvailableRenderOptions()
{
    QualitySettings* quality = QualitySettingsInstanceIfExists();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
}

// The pass word holds the required options in its low 16 bits and the light mode in the next 8.
// All required options must be available: a word requiring 1 is refused when the options are 0.
// Exactly one of the three vertex modes then fits an object, depending on whether and how it is
// lightmapped.
bool IsPassSuitable(int availableOptions, int passWord, bool lightmapped, bool rgbmLightmaps)
{
    const int required = passWord & 0xFFFF;
    const int lightMode = (passWord >> 16) & 0xFF;
    if ((required & availableOptions) != required || lightMode > Zelvik::kLightModeVertexLMRGBM)
        return false;
    switch (lightMode)
    {
    case Zelvik::kLightModeAlways:
        return true;
    case Zelvik::kLightModeVertex:
        return !lightmapped;
    case Zelvik::kLightModeVertexLM:
        return lightmapped && !rgbmLightmaps;
    default:
        return lightmapped && rgbmLightmaps;
    }
}

// Examines the first sub-shader only, whichever one a render loop would choose. A missing shader
// or an index out of range answers false.
bool PassHasRequiredOptions(Material& material, int pass)
{
    Shader* shader = material.GetShader();
    Zelvik::IntShader* intShader = shader != nullptr ? shader->GetIntShader() : nullptr;
    if (intShader == nullptr || intShader->GetSubShaders().empty())
        return false;
    Zelvik::SubShader& subShader = *intShader->GetSubShaders()[0];
    if (pass < 0 || pass >= subShader.GetPassCount())
        return false;
    const int required = subShader.GetPass(pass)->GetLightModeWord() & 0xFFFF;
    return (required & GetAvailableRenderOptions()) == required;
}

RenderLoop::RenderLoop(Camera& inCamera)
    : camera(&inCamera), viewMatrix(Matrix4x4f::identity), orthographic(false), queueMin(0), queueMax(5000),
      vertexLoop(new VertexRenderLoop()), tempBuffers(), tempBufferCount(0)
{
}

RenderLoop::~RenderLoop()
{
    ReleaseTempBuffers();
}

// The slots and the count are cleared even when the manager is already gone, so a second call
// finds nothing to release.
void RenderLoop::ReleaseTempBuffers()
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    for (int i = 0; i < tempBufferCount; ++i)
    {
        if (buffers != nullptr)
            buffers->ReleaseTempBuffer(tempBuffers[i]);
        tempBuffers[i] = nullptr;
    }
    tempBufferCount = 0;
}

void DoRenderLoop(Camera& camera, RenderLoop& context, int renderingPath, const VisibleSlotList& visibleList)
{
    context.camera = &camera;
    context.viewMatrix = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.orthographic = camera.GetOrthographic();
    context.opaque.clear();
    context.transparent.clear();
    context.tempBufferCount = 0;

    // The camera looks along negative z in view space, so the negated third row of the view matrix
    // is its world-space direction. An identity matrix gives (0, 0, -1).
    const Vector3f viewDirection(-context.viewMatrix.Get(2, 0), -context.viewMatrix.Get(2, 1),
                                 -context.viewMatrix.Get(2, 2));
    for (SceneSlot* slot : visibleList)
    {
        SceneNode* node = slot != nullptr ? slot->node : nullptr;
        if (node == nullptr || node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *node->renderer;
        const Vector3f centre = node->worldAABB.m_Center;
        const Vector3f toCentre = centre - context.cameraPosition;
        const float viewDepth = Dot(toCentre, viewDirection);
        // Larger means nearer in both projections. A centre 10 units straight ahead gets -10 when
        // orthographic and -100 in perspective, where the squared length keeps the order without a
        // square root.
        const float sortDistance = context.orthographic ? -viewDepth : -SqrMagnitude(toCentre);
        const int materials = renderer.GetMaterialCount();
        for (int i = 0; i < materials; ++i)
        {
            Material* material = renderer.GetMaterial(i);
            // Keeps the slot drawn, and the sort dereferences the material of the records.
            if (material == nullptr)
                material = GetDefaultReplacementMaterial();
            RenderObjectData record;
            record.material = material;
            record.shader = material->GetShader();
            record.queue = material->GetRenderQueue();
            record.subsetIndex = uint16_t(renderer.GetSubsetIndex(i));
            record.materialIndex = i;
            record.staticBatchIndex = renderer.GetStaticBatchIndex();
            record.sortDistance = sortDistance;
            record.viewDepth = viewDepth;
            record.slot = slot;
            (record.queue <= kOpaqueQueueMax ? context.opaque : context.transparent).push_back(record);
        }
    }

    // The queue range of the coming run. Its end is exclusive, hence the + 1 that takes in queue
    // 2500.
    context.queueMin = 0;
    context.queueMax = kOpaqueQueueMax + 1;
    // Paths other than 0 report errors and draw the skybox, but none of the collected records.
    if (renderingPath != 0)
    {
        ErrorString(renderingPath == 2 ? "Pre-pass rendering loop should never happen on this platform!"
                                       : "Forward rendering loop should never happen on this platform!");
        camera.RenderSkyboxIfNeeded();
        context.queueMin = kOpaqueQueueMax + 1;
        context.queueMax = 5000;
        ErrorString("Forward rendering loop should never happen on this platform!");
        return;
    }
    context.vertexLoop->PrepareAndRun(context, context.opaque, true);
    // After the opaque objects, whose depth can hide the sky, and before the transparent ones,
    // which blend over it.
    camera.RenderSkyboxIfNeeded();
    context.queueMin = kOpaqueQueueMax + 1;
    context.queueMax = 5000;
    context.vertexLoop->PrepareAndRun(context, context.transparent, false);
}

// Rebuilds all per-run data from the list, which must not change until Run returns because
// elements and comparisons index into it.
void VertexRenderLoop::PrepareAndRun(RenderLoop& context, std::vector<RenderObjectData>& list, bool opaque)
{
    m_Context = &context;
    m_List = &list;
    GfxDevice& device = GetGfxDevice();
    device.InvalidateTexEnvCache();
    m_Objects.clear();
    m_Elements.clear();
    m_LightBuffer.SetUsed(0);
    m_Scratch.SetUsed(0);

    const int available = GetAvailableRenderOptions();
    // RGBM lightmaps need three texture units and a device that takes them: never here.
    const bool rgbm = false;
    const LightmapSettings* lightmaps = GetLightmapSettingsIfExists();
    RenderSettings* settings = GetRenderSettingsIfExists();
    for (size_t n = 0; n < list.size(); ++n)
    {
        const RenderObjectData& record = list[n];
        SceneNode& node = *record.slot->node;
        BaseRenderer& renderer = *node.renderer;
        const bool lightmapped = LightmappedAt(lightmaps, renderer.GetLightmapIndex());
        Zelvik::IntShader* intShader = record.shader != nullptr ? record.shader->GetIntShader() : nullptr;
        const int subShader =
            intShader == nullptr
                ? -1
                : intShader->GetActiveSubShaderIndex(lightmapped ? Zelvik::kRenderPathVertexLitLightmapped
                                                                 : Zelvik::kRenderPathVertexLit);
        // Pushed before the test below so that records without a usable sub-shader still keep the
        // entries aligned with the list.
        m_Objects.push_back(ObjectEntry{subShader, 0});
        if (subShader < 0)
            continue;
        LightCullObject object;
        object.worldAABB = node.worldAABB;
        object.localAABB = record.slot->drawBounds;
        object.worldMatrix = record.slot->worldMatrix;
        object.invScale = record.slot->inverseScale;
        object.layer = renderer.GetLayer();
        if (settings != nullptr)
            m_Objects.back().lightListOffset =
                settings->GetLightManager().FindObjectLights(object, lightmapped, m_LightBuffer, m_Scratch);
        else
        {
            // Run reads a light list for each element, so without render settings an empty one
            // stands in.
            m_Objects.back().lightListOffset = m_LightBuffer.Allocate(sizeof(ObjectLightList));
            if (m_Objects.back().lightListOffset != ScratchBuffer::kFailed)
                reinterpret_cast<ObjectLightList*>(m_LightBuffer.At(m_Objects.back().lightListOffset))->count = 0;
        }
        Zelvik::SubShader& sub = *intShader->GetSubShaders()[size_t(subShader)];
        const int passCount = sub.GetPassCount();
        int suitable = 0;
        // Stops at two, as only one or several matters.
        for (int k = 0; k < passCount && suitable < 2; ++k)
            if (IsPassSuitable(available, sub.GetPass(k)->GetLightModeWord(), lightmapped, rgbm))
                ++suitable;
        // With three passes of which 0 and 2 are suitable, the words are 0x30000 (first, several,
        // pass 0) and 0x20002 (several, pass 2).
        bool first = true;
        for (int k = 0; k < passCount; ++k)
        {
            if (!IsPassSuitable(available, sub.GetPass(k)->GetLightModeWord(), lightmapped, rgbm))
                continue;
            m_Elements.push_back(
                PassElement{int(n), (first ? kFirstPassBit : 0) | (suitable > 1 ? kMultiPassBit : 0) | k});
            first = false;
        }
    }

    // std::sort is not stable, so both orders end with the record index to give equal elements a
    // fixed order.
    if (opaque)
        std::sort(m_Elements.begin(), m_Elements.end(),
                  [this](const PassElement& a, const PassElement& b) { return OpaqueLess(a, b); });
    else
        std::sort(m_Elements.begin(), m_Elements.end(),
                  [this](const PassElement& a, const PassElement& b) { return TransparentLess(a, b); });
    Run();
}

namespace
{
// The keys both orders share, in order: the first pass of an object first,
// static batch, material slot (outside static batches), material, pass.
// Negative when a goes first, positive when b does, 0 when they tie.
int CompareStateKeys(const RenderObjectData& ra, int wordA, const RenderObjectData& rb, int wordB)
{
    // Within equal leading keys this puts the first passes of all objects ahead of any later pass.
    const bool firstA = (wordA & kFirstPassBit) != 0, firstB = (wordB & kFirstPassBit) != 0;
    if (firstA != firstB)
        return firstA ? -1 : 1;
    if (ra.staticBatchIndex != rb.staticBatchIndex)
        return ra.staticBatchIndex < rb.staticBatchIndex ? -1 : 1;
    // Inside a static batch the slot is ignored, as it would separate sub-meshes that share a
    // material and could be drawn together.
    if (ra.staticBatchIndex == 0 && ra.materialIndex != rb.materialIndex)
        return ra.materialIndex < rb.materialIndex ? -1 : 1;
    const int idA = ra.material->GetInstanceID(), idB = rb.material->GetInstanceID();
    if (idA != idB)
        return idA < idB ? -1 : 1;
    const int passA = wordA & kPassIndexMask, passB = wordB & kPassIndexMask;
    if (passA != passB)
        return passA < passB ? -1 : 1;
    return 0;
}
} // namespace

// State comes before distance, so that equal materials are neighbours and can be batched; drawing
// near objects first then helps only among equal states.
bool VertexRenderLoop::OpaqueLess(const PassElement& a, const PassElement& b) const
{
    const RenderObjectData& ra = (*m_List)[size_t(a.record)];
    const RenderObjectData& rb = (*m_List)[size_t(b.record)];
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    if (const int order = CompareStateKeys(ra, a.word, rb, b.word))
        return order < 0;
    // Nearest first.
    if (ra.sortDistance != rb.sortDistance)
        return ra.sortDistance > rb.sortDistance;
    return a.record < b.record;
}

// Distance comes before state because blending depends on back-to-front order. An object 20 units
// away has -400 and precedes one at 10 units with -100. State decides only between equal
// distances, such as the materials and passes of one renderer.
bool VertexRenderLoop::TransparentLess(const PassElement& a, const PassElement& b) const
{
    const RenderObjectData& ra = (*m_List)[size_t(a.record)];
    const RenderObjectData& rb = (*m_List)[size_t(b.record)];
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    // Farthest first.
    if (ra.sortDistance != rb.sortDistance)
        return ra.sortDistance < rb.sortDistance;
    if (const int order = CompareStateKeys(ra, a.word, rb, b.word))
        return order < 0;
    return a.record < b.record;
}

// Relies on the renderables being in ascending queue order. Those below queueMin are stepped over
// without a call, since the iterator starts at the beginning for both lists. The inclusive form is
// used ahead of a record's queue, the exclusive one at the end of the range: the opaque run stops
// short of 2501 and leaves that queue to the transparent run.
void VertexRenderLoop::CallRenderables(int upTo, bool inclusive)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    const RenderManager::Renderables& renderables = manager->GetRenderables();
    for (; m_NextRenderable != renderables.end(); ++m_NextRenderable)
    {
        const int queue = m_NextRenderable->first;
        if (inclusive ? queue > upTo : queue >= upTo)
            break;
        if (queue >= m_Context->queueMin)
            m_NextRenderable->second->Render();
    }
}

// Expects sorted elements, since the queue only moves upwards and merging looks no further back
// than the previous element. The variable run counts how many elements have followed the last
// state setup without needing their own.
void VertexRenderLoop::Run()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_Context->viewMatrix);
    RenderStateKey previous;
    int queue = m_Context->queueMin;
    SetInsideRenderLoop(true);
    int run = 0;
    const ChannelAssigns* channels = nullptr;
    if (RenderManager* manager = GetRenderManagerPtr())
        m_NextRenderable = manager->GetRenderables().begin();
    const LightmapSettings* lightmaps = GetLightmapSettingsIfExists();
    const RenderSettings* settings = GetRenderSettingsIfExists();

    for (const PassElement& element : m_Elements)
    {
        const RenderObjectData& record = (*m_List)[size_t(element.record)];
        const ObjectEntry& entry = m_Objects[size_t(element.record)];
        SceneSlot& slot = *record.slot;
        BaseRenderer& renderer = *slot.node->renderer;
        if (record.queue > queue)
        {
            // The pending draws belong to a lower queue and must reach the device before the
            // renderables do.
            m_Batch.Flush();
            SetInsideRenderLoop(false);
            CallRenderables(record.queue, true);
            SetInsideRenderLoop(true);
            queue = record.queue;
            run = 0;
        }
        const ObjectLightList& lights = GetObjectLightList(m_LightBuffer, entry.lightListOffset);
        RenderStateKey key;
        key.transformType = slot.transformType;
        key.material = record.material;
        key.shader = record.shader;
        key.subShader = entry.subShader;
        key.pass = element.word & kPassIndexMask;
        // The address stays valid for the comparison with the next key because nothing is
        // allocated from the light buffer during the loop.
        key.lights = &lights;
        key.lightmapIndex = renderer.GetLightmapIndex();
        // One fixed value for static batches, so that differing tilings of their renderers do not
        // split them.
        key.lightmapST =
            record.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapTilingOffset();
        if (previous.lightmapIndex != key.lightmapIndex)
            device.InvalidateTexEnvCache();
        // A pass of a multi-pass object outside the static batches starts a new batch even when
        // its key equals the previous one.
        if ((record.staticBatchIndex == 0 && (element.word & kMultiPassBit) != 0) || !(previous == key))
        {
            m_Batch.Flush();
            previous = key;
            run = 0;
        }
        else
            ++run;
        device.SetWorldMatrix(Matrix4x4f::identity);
        if (settings != nullptr)
            settings->ApplyAmbient();
        // Properties of its own make a renderer's state unique. The flush draws what was queued
        // under the old state, run = 0 forces the full setup below, and the cleared material makes
        // the next key differ, so the following renderer does not inherit these properties.
        if (renderer.ApplyCustomProperties(record.materialIndex))
        {
            m_Batch.Flush();
            previous.material = nullptr;
            run = 0;
        }
        else if (run > 0)
        {
            // Reuses the channels of the last setup. If that pass gave none, the elements sharing
            // its state are skipped as well.
            if (channels != nullptr)
                m_Batch.Add(renderer, record.subsetIndex, *channels, slot, slot.transformType);
            continue;
        }
        SetupLightmaps(lightmaps, key.lightmapIndex, key.lightmapST, true);
        SetupObjectLights(lights.count, lights.lights);
        // Applied at once, while Add may only queue the renderer; the flushes above keep the two
        // in step.
        channels = record.material->SetPassWithShader(key.pass, record.shader, entry.subShader);
        if (channels != nullptr)
            m_Batch.Add(renderer, record.subsetIndex, *channels, slot, slot.transformType);
    }
    // The last batch is still pending here, with its state set on the device.
    m_Batch.Flush();
    // As between queues, renderables run with the flag off. This last call covers the queues after
    // the last record, or the whole range when there were no elements.
    SetInsideRenderLoop(false);
    device.SetViewMatrix(m_Context->viewMatrix);
    CallRenderables(m_Context->queueMax, false);
}
