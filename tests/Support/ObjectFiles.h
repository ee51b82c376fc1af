#pragma once
// Stored files of live objects, as the tests read them back through the
// persistent manager.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "tools/lib/SerializedFileWriter.h"

// Writes the objects under the given local IDs, references between them
// mapped to the same file; the live objects stay. False when a write failed.
inline bool WriteObjectFile(const std::string& path, const std::vector<std::pair<int32_t, Object*>>& objects)
{
    SerializedFileWriter writer;
    for (const auto& entry : objects)
        writer.MapReference(entry.second->GetInstanceID(), 0, entry.first);
    bool written = true;
    for (const auto& entry : objects)
        written = writer.AddObject(entry.first, *entry.second) && written;
    return writer.WriteToFile(path) && written;
}
