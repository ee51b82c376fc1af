#pragma once
// SerializedFileWriter: builds a complete serialized object file in memory (the
// 12-byte big-endian header, each object's bytes, and the little-endian
// metadata block with the object table, the external references and the
// engine version) for tests and the sample-data builder. The player itself
// only reads these files.
//
// Live objects are written through their own binary write transfer with
// file-local references. A reference is mapped to (m_FileID, m_PathID) by the
// mapping given with MapReference when it holds the instance ID; any other ID
// goes to the installed persistent-object provider (the persistent manager),
// and without one it is written as null.
//
// Script assets (MonoScript) and script components (MonoBehaviour) are
// written the same way: a level's components refer to the scripts stored in
// "mainData" through an external reference, mapped with MapReference.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PersistentObjectProvider.h"
#include "Runtime/Serialize/SerializedFile.h"

class Object;

class SerializedFileWriter
{
public:
    SerializedFileWriter();

    // Writes the object's fields with file-local references; false when its
    // transfer fails. Entries may be added in any order: the table is written
    // sorted by local ID. A local ID added twice keeps its last entry.
    bool AddObject(int32_t localID, Object& object);
    // An entry with hand-made bytes; destroyed gives it isDestroyed 1.
    void AddRawObject(int32_t localID, int16_t classID, std::vector<uint8_t> bytes, bool destroyed = false);
    // Appends bytes to an object already added: the stored fields of a script
    // whose class this program does not load.
    void AppendRawBytes(int32_t localID, const std::vector<uint8_t>& bytes);
    void AddExternalRef(const SerializedExternalRef& reference);
    // References to instanceID are written as (fileID, pathID).
    void MapReference(int instanceID, int32_t fileID, int32_t pathID);

    // Header and metadata fields; the defaults are what the player accepts.
    // Versions 2-8 are laid out by their rules (engine version from 7, target
    // platform from 8, external-reference forms of 4, 5, 6).
    void SetVersion(uint32_t version) { m_Version = version; }
    void SetEngineVersion(const std::string& engineVersion) { m_EngineVersion = engineVersion; }
    void SetTargetPlatform(uint32_t platform) { m_TargetPlatform = platform; }
    void SetUserString(const std::string& userString) { m_UserString = userString; }
    // 8-byte path IDs in the table (the high half written as 0).
    void SetLongPathIDs(bool longIDs) { m_LongPathIDs = longIDs; }

    // The whole file. Objects start at 4-byte boundaries so that their own
    // alignment, measured from the store start, holds when read back.
    std::vector<uint8_t> WriteToMemory() const;
    bool WriteToFile(const std::string& path) const;

private:
    struct Entry
    {
        int16_t classID;
        bool destroyed;
        std::vector<uint8_t> bytes;
    };

    std::map<int32_t, Entry> m_Entries;
    std::vector<SerializedExternalRef> m_ExternalRefs;
    std::map<int, FileLocalReference> m_ReferenceMap;
    uint32_t m_Version;
    std::string m_EngineVersion;
    uint32_t m_TargetPlatform;
    std::string m_UserString;
    bool m_LongPathIDs;
};
