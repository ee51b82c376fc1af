// Reads arbitrary bytes as a stored Animation component and the clips it
// plays, the way a level file or a downloaded bundle delivers them, and
// plays them on a small hierarchy: transforms below the root, a renderer with
// two materials, a behaviour and a test script with a float field and clip-
// event handlers. A few updates run with cross-fades, blends, queueing,
// stopping and synced layers picked by the first byte.
//
// Input: one byte of operations, one byte of clip count (low two bits + 1),
// then the Animation's stored bytes and each clip's, every one preceded by
// its 16-bit little-endian length (cut to what is left).

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzManagedRuntime.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GameCode/DestroyObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Shaders/Material.h"

namespace
{
struct Setup
{
    MonoScript* script = nullptr;
    Material* materials[2] = {nullptr, nullptr};
};

Setup StartOnce()
{
    Setup setup;
    MonoManager* manager = StartFuzzManagedRuntime();
    InitializeEngineClassCallbacks();
    GetGlobalManagerTable().managers[kNotificationManagerSlot] = Object::Produce<NotificationManager>();
    // Handlers returning enumerators start coroutines, which wait in the delayed calls.
    GetGlobalManagerTable().managers[kTimeManagerSlot] = Object::Produce<TimeManager>();
    GetGlobalManagerTable().managers[kDelayedCallManagerSlot] = Object::Produce<DelayedCallManager>();
    if (manager != nullptr)
        setup.script = MakeFuzzTestScript(*manager, "AnimationEventScript");
    for (Material*& material : setup.materials)
        material = Object::Produce<Material>();
    return setup;
}

// The next length-prefixed piece of the input.
std::vector<uint8_t> TakePiece(const uint8_t*& data, size_t& size)
{
    if (size < 2)
    {
        size = 0;
        return std::vector<uint8_t>();
    }
    size_t length = size_t(data[0]) | (size_t(data[1]) << 8);
    data += 2;
    size -= 2;
    if (length > size)
        length = size;
    std::vector<uint8_t> piece(data, data + length);
    data += length;
    size -= length;
    return piece;
}

void ReadInto(Object& object, std::vector<uint8_t>& bytes)
{
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer reader;
    reader.Attach(store, 0, bytes.size());
    object.VirtualTransferRead(reader);
    reader.End();
}

GameObject* Child(const char* name, GameObject& parent)
{
    GameObject* child = NewGameObjectWithComponents(name, "Transform", nullptr);
    child->QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>(), Transform::kLocalValuesStay);
    return child;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Setup setup = StartOnce();
    if (size < 2)
        return 0;
    const uint8_t operations = data[0];
    const int clipCount = (data[1] & 3) + 1;
    data += 2;
    size -= 2;

    GameObject* root = NewGameObjectWithComponents("Root", "Transform", "MeshRenderer", "Skybox", nullptr);
    GameObject* a = Child("A", *root);
    Child("B", *a);
    Child("C", *root);
    Renderer* renderer = root->QueryComponent<Renderer>();
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(PPtr<Material>(setup.materials[0]), 0);
    renderer->SetMaterial(PPtr<Material>(setup.materials[1]), 1);
    if (setup.script != nullptr)
        AddComponentToGameObject(*root, MonoBehaviour::kClassID, setup.script, nullptr);
    const int rootID = root->GetInstanceID();

    // Read detached, as loading does: the stored game object reference is
    // the attachment's to set.
    Animation* animation = Object::Produce<Animation>();
    std::vector<uint8_t> stored = TakePiece(data, size);
    ReadInto(*animation, stored);
    root->AttachComponent(*animation);

    std::vector<AnimationClip*> clips;
    Animation::Animations list = animation->GetClips();
    for (int i = 0; i < clipCount && size > 0; ++i)
    {
        std::vector<uint8_t> bytes = TakePiece(data, size);
        AnimationClip* clip = Object::Produce<AnimationClip>();
        ReadInto(*clip, bytes);
        // Script curves name the test script, whatever the stored reference.
        for (FloatCurve& curve : clip->GetFloatCurves())
            if (curve.classID == MonoBehaviour::kClassID)
                curve.script = setup.script;
        clip->Awake(kDidLoadFromDisk);
        clips.push_back(clip);
        list.push_back(PPtr<AnimationClip>(clip));
    }
    animation->SetClips(list);
    if (!clips.empty())
        animation->SetClip(clips[0]);
    animation->Awake(kDidLoadFromDisk);

    double now = 0.0;
    for (int step = 0; step < 6 && InstanceIDToObjectIfLoaded(rootID) != nullptr; ++step)
    {
        const std::string name = clips.empty() ? std::string("none") : clips[size_t(step) % clips.size()]->GetName();
        switch ((operations >> (step % 4) * 2) & 3)
        {
            case 0: animation->CrossFade(name, 0.3f, step & 1 ? kStopAll : kStopSameLayer); break;
            case 1: animation->QueueCrossFade(name, 0.2f, step & 1 ? kPlayNow : kCompleteOthers, kStopSameLayer); break;
            case 2: animation->Blend(name, 0.5f, 0.1f); break;
            default:
                if (step & 1)
                    animation->Stop(name);
                else
                    animation->SyncLayer(0);
                break;
        }
        if (AnimationState* state = animation->GetState(name))
        {
            if (operations & 0x80)
                state->SetLayer(step);
            if (operations & 0x40)
                state->SetBlendMode(kAdditive);
            if (step == 3)
                state->AddMixingTransform(*a->QueryComponent<Transform>(), (operations & 0x20) != 0);
        }
        now += 0.35 * (step + 1);
        animation->UpdateAnimation(now);
        if (step == 4)
            animation->Sample();
    }

    if (GameObject* alive = dynamic_pptr_cast<GameObject>(InstanceIDToObjectIfLoaded(rootID)))
    {
        // The renderer's own material copies go with it.
        std::vector<Material*> copies;
        if (Renderer* r = alive->QueryComponent<Renderer>())
            for (int i = 0; i < r->GetMaterialCount(); ++i)
                if (Material* m = r->GetMaterial(i))
                    if (m != setup.materials[0] && m != setup.materials[1])
                        copies.push_back(m);
        DestroyObjectImmediate(alive);
        for (Material* m : copies)
            DeleteObject(m);
    }
    for (AnimationClip* clip : clips)
        DeleteObject(clip);
    return 0;
}
