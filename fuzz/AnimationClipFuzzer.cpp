// Reads arbitrary bytes as a stored animation clip, the way a level file or a
// downloaded bundle delivers one: raw or compressed rotation curves, and
// optionally with a resource image that key arrays may point into. The clip
// is then awoken, every curve evaluated at a few times through both caches
// and without them, written back, and cropped with and without a loop frame.
//
// Input: one flag byte (bit 0: a resource image follows as a 16-bit length
// and its bytes), then the clip's stored bytes.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/CacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"

namespace
{
const float kTimes[] = {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.5f, 100.0f};

template <class Records>
void EvaluateAll(Records& records)
{
    for (auto& record : records)
    {
        for (float t : kTimes)
        {
            record.curve.EvaluateClamp(t);
            record.curve.EvaluateWithoutCache(t);
        }
    }
}

void Exercise(AnimationClip& clip)
{
    clip.Awake(kDidLoadFromDisk);
    clip.GetRange();
    EvaluateAll(clip.GetRotationCurves());
    EvaluateAll(clip.GetPositionCurves());
    EvaluateAll(clip.GetScaleCurves());
    EvaluateAll(clip.GetFloatCurves());
    for (FloatCurve& record : clip.GetFloatCurves())
    {
        for (float t : kTimes)
            record.curve.Evaluate(t);
    }
    std::vector<uint8_t> written;
    MemoryCacher store(written, 0);
    BinaryWriteTransfer writer;
    writer.Attach(store);
    clip.VirtualTransferWrite(writer);
    writer.Finish();
    clip.EnsureQuaternionContinuity();
    clip.ClipAnimation(INT_MIN, 12, true);
    clip.ClipAnimation(3, -7, false);
    clip.ClipAnimation(INT_MIN, INT_MAX, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool registryReady = false;
    if (!registryReady)
    {
        InitializeEngineClassRegistry();
        registryReady = true;
    }
    if (size == 0)
        return 0;
    const bool withImage = (data[0] & 1) != 0;
    size_t at = 1;
    std::vector<uint8_t> imageBytes;
    if (withImage)
    {
        if (size < 3)
            return 0;
        const size_t length = size_t(data[1]) | (size_t(data[2]) << 8);
        at = 3 + std::min(length, size - 3);
        imageBytes.assign(data + 3, data + at);
    }
    std::vector<uint8_t> bytes(data + at, data + size);
    ResourceImage image(imageBytes.data(), imageBytes.size());

    AnimationClip* clip = Object::Produce<AnimationClip>();
    {
        MemoryCacher store(bytes, bytes.size());
        BinaryReadTransfer reader;
        reader.Attach(store, 0, bytes.size());
        if (withImage)
        {
            reader.SetResourceImages(nullptr, &image, nullptr);
            reader.SetActiveResourceImage(BinaryReadTransfer::kResourceImage);
        }
        clip->VirtualTransferRead(reader);
        reader.End();
    }
    Exercise(*clip);
    DeleteObject(clip);
    return 0;
}
