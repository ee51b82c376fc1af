/*
 * Collects the layout tables in order of first registration, each once and null ones ignored.
 */
#include "Runtime/Mono/ManagedRecordLayout.h"

#include <algorithm>

namespace
{
std::vector<ManagedRecordLayoutTable>& Tables()
{
    // Created on first use, so registration needs no order of static initialization.
    static std::vector<ManagedRecordLayoutTable> tables;
    return tables;
}
} // namespace

void AddManagedRecordLayoutTable(ManagedRecordLayoutTable table)
{
    std::vector<ManagedRecordLayoutTable>& tables = Tables();
    if (table != nullptr && std::find(tables.begin(), tables.end(), table) == tables.end())
        tables.push_back(table);
}

const std::vector<ManagedRecordLayoutTable>& GetManagedRecordLayoutTables()
{
    return Tables();
}
