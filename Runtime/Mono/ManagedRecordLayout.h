#pragma once
// The native layouts of the managed records the bindings read or write by
// field offset. The bindings add their tables when start-up registers them;
// each time the engine assembly loads, the script manager holds every record
// against its managed class and logs each difference.

#include <cstddef>
#include <vector>

// One field of a managed record: its name there and the native offset.
struct ManagedRecordField
{
    const char* name;
    size_t offset;
};

struct ManagedRecordLayout
{
    const char* className;
    size_t size;
    const ManagedRecordField* fields;
    int fieldCount;
};

// A table of records and its length.
typedef const ManagedRecordLayout* (*ManagedRecordLayoutTable)(int* count);

// Adds a table to check; a table added before is kept once.
void AddManagedRecordLayoutTable(ManagedRecordLayoutTable table);
// The tables in the order they were first added.
const std::vector<ManagedRecordLayoutTable>& GetManagedRecordLayoutTables();
