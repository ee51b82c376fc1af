/*
 * Saves and restores the project's tag and layer names, which live in process-wide tables rather
 * than in this object. One Transfer routine serves both directions: a write fills temporaries from
 * the tables first, and a read that succeeded registers the temporaries afterwards, replacing what
 * the tables held.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Utilities/BaseAllocator.h"

IMPLEMENT_OBJECT_CLASS(TagManager)

std::vector<std::string> TagManager::CollectStoredTags()
{
    std::vector<std::string> tags = GetTagNamesInRange(kFirstUserTag, kLastUserTag);
    // With tags "A" and "B" the result is "A", "B" and an empty name. Reading that back registers
    // the empty name as 20002, so the next write appends nothing more.
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    return tags;
}

void TagManager::RegisterStoredNames(const std::vector<std::string>& tags, const std::string (&layers)[kNumLayers])
{
    // Clearing comes first, since registering over names still in the tables would be reported as
    // duplicates.
    RegisterDefaultTags();
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + int(i), tags[i]);
    for (int i = kFirstUserLayer; i < kNumLayers; ++i)
        RegisterLayer(i, layers[i]);
}

std::string TagManager::LayerFieldName(int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), index < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", index);
    return name;
}

// The names live in the process-wide tables, so every visitor works on
// temporaries: a write fills them from the tables, a read hands them back.
template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    TRANSFER_BASE_CLASS(transfer);
    std::vector<std::string> tags;
    std::string layers[kNumLayers];
    if (TransferFunction::IsWriting())
    {
        tags = CollectStoredTags();
        for (int i = 0; i < kNumLayers; ++i)
            layers[i] = LayerToName(i);
    }
    transfer.Transfer(tags, "tags", kRecordedFieldFlag0x800);
    for (int i = 0; i < kNumLayers; ++i)
    {
        const int flags = i < kFirstUserLayer ? kRecordedFieldFlag0x800 | kRecordedFieldFlag0x10 : kRecordedFieldFlag0x800;
        transfer.Transfer(layers[i], LayerFieldName(i).c_str(), flags);
    }
    // Names from a read that was refused part-way are not trusted.
    if constexpr (TransferFunction::IsReading())
    {
        if (!transfer.HasFailed())
            RegisterStoredNames(tags, layers);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)
