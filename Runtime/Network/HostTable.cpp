/*
 * Translates host table requests and table replies between their structs and the bytes on the
 * wire. Each writer has a reader that mirrors it field by field, so a change of order or width on
 * one side must be made on the other too. Cell values pass through WriteValue and ReadValue, which
 * choose the form by the cell's type. The readers stop at the first mismatch and may leave the
 * output partly filled, so callers must drop it when the result is false.
 */
#include "Runtime/Network/HostTable.h"

#include <cmath>
#include <cstring>

// The two arrays are parallel, and MasterServerInterface::UpdateHostData fills its cells by the
// same indexes. Reordering one means changing the other and that method as well.
const char* const kHostColumnNames[kHostColumnCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
const int kHostColumnTypes[kHostColumnCount] = {kHostCellNumeric, kHostCellString, kHostCellNumeric,
                                                kHostCellNumeric, kHostCellNumeric, kHostCellBinary,
                                                kHostCellNumeric, kHostCellString};

namespace
{
void WriteValue(BitStream& stream, const HostCell& cell)
{
    switch (cell.type)
    {
        case kHostCellNumeric:
        {
            uint64_t bits = 0;
            // The bit pattern is copied unchanged, so no precision is lost: 1.0 travels as
            // 0x3FF0000000000000.
            std::memcpy(&bits, &cell.number, sizeof bits);
            stream.WriteUInt64(bits);
            break;
        }
        case kHostCellString:
            stream.WriteString(cell.text);
            break;
        // A type that is neither numeric nor string is written as binary. Data is cut to the most
        // that ReadValue accepts: 5000 bytes become 4095.
        default:
        {
            size_t length = std::min(cell.text.size(), kMaxHostBinaryBytes);
            stream.WriteUInt16(uint16_t(length));
            stream.WriteBytes(cell.text.data(), length);
            break;
        }
    }
}

// The type must be set beforehand, since the value carries none on the wire. NaN and infinite
// numbers are refused.
bool ReadValue(BitStream& stream, HostCell& cell)
{
    switch (cell.type)
    {
        case kHostCellNumeric:
        {
            uint64_t bits = 0;
            if (!stream.ReadUInt64(bits))
                return false;
            std::memcpy(&cell.number, &bits, sizeof bits);
            return std::isfinite(cell.number);
        }
        case kHostCellString:
            return stream.ReadString(cell.text);
        case kHostCellBinary:
        {
            uint16_t length = 0;
            // The length is held against the unread bits before the buffer grows: a length of 100
            // needs 800 bits left, or the read fails without allocating.
            if (!stream.ReadUInt16(length) || length > kMaxHostBinaryBytes || length * 8u > stream.GetNumberOfUnreadBits())
                return false;
            cell.text.resize(length);
            return length == 0 || stream.ReadBytes(&cell.text[0], length);
        }
        default:
            return false;
    }
}

bool ReadType(BitStream& stream, HostCell& cell)
{
    uint8_t type = 0;
    if (!stream.ReadUInt8(type) || type > kHostCellBinary)
        return false;
    cell.type = type;
    return true;
}
} // namespace

void WriteHostTableRequest(BitStream& stream, const HostTableRequest& request)
{
    stream.WriteUInt8(uint8_t(request.identifier));
    if (request.identifier != kNetMsgTableRemoveRow)
        stream.WriteBytes(request.protocol, 3);
    stream.WriteString(request.table);
    stream.WriteString(request.password);
    if (request.identifier == kNetMsgTableRemoveRow)
    {
        stream.WriteUInt32(request.row);
        return;
    }
    if (request.identifier != kNetMsgTableUpdateRow)
        return;
    stream.WriteUInt8(uint8_t(request.mode));
    stream.WriteUInt8(request.hasRow ? 1 : 0);
    if (request.hasRow)
        stream.WriteUInt32(request.row);
    // The count takes one byte and the reader accepts at most kMaxHostCells, so callers must pass
    // no more than 32 cells.
    stream.WriteUInt8(uint8_t(request.cells.size()));
    for (const HostCell& cell : request.cells)
    {
        stream.WriteString(cell.name);
        stream.WriteUInt8(uint8_t(cell.type));
        WriteValue(stream, cell);
    }
}

bool ReadHostTableRequest(const uint8_t* data, size_t length, HostTableRequest& request)
{
    BitStream stream(data, length, false);
    uint8_t identifier = 0;
    if (!stream.ReadUInt8(identifier) ||
        (identifier != kNetMsgTableUpdateRow && identifier != kNetMsgTableRemoveRow && identifier != kNetMsgTableQuery))
        return false;
    // Cleared only once the identifier is known to be one of the three, so a foreign message
    // leaves the caller's struct untouched.
    request = HostTableRequest();
    request.identifier = identifier;
    if (identifier != kNetMsgTableRemoveRow && !stream.ReadBytes(request.protocol, 3))
        return false;
    if (!stream.ReadString(request.table) || !stream.ReadString(request.password))
        return false;
    if (identifier == kNetMsgTableRemoveRow)
    {
        // A removal must name its row, so no flag precedes the number on the wire and hasRow is
        // set here.
        if (!stream.ReadUInt32(request.row))
            return false;
        request.hasRow = true;
    }
    else if (identifier == kNetMsgTableUpdateRow)
    {
        uint8_t mode = 0, hasRow = 0, count = 0;
        if (!stream.ReadUInt8(mode) || !stream.ReadUInt8(hasRow) || hasRow > 1)
            return false;
        request.mode = mode;
        request.hasRow = hasRow == 1;
        if (request.hasRow && !stream.ReadUInt32(request.row))
            return false;
        if (!stream.ReadUInt8(count) || count > kMaxHostCells)
            return false;
        request.cells.resize(count);
        for (HostCell& cell : request.cells)
            if (!stream.ReadString(cell.name) || !ReadType(stream, cell) || !ReadValue(stream, cell))
                return false;
    }
    // Only the padding of the last byte may be left.
    return stream.GetNumberOfUnreadBits() < 8;
}

void WriteHostTable(BitStream& stream, const HostTable& table)
{
    stream.WriteUInt8(uint8_t(table.columns.size()));
    for (const HostCell& column : table.columns)
    {
        stream.WriteString(column.name);
        stream.WriteUInt8(uint8_t(column.type));
    }
    stream.WriteUInt16(uint16_t(table.rows.size()));
    for (const std::vector<HostCell>& row : table.rows)
        for (size_t i = 0; i < table.columns.size(); ++i)
        {
            // A row shorter than the column list counts as having absent cells at its end: with 3
            // columns and 2 cells, the third is sent as a lone 0.
            bool present = i < row.size() && row[i].present;
            stream.WriteUInt8(present ? 1 : 0);
            if (present)
            {
                HostCell cell = row[i];
                // The reader decodes by the column's type, so the value is written in that form
                // even if the cell states another.
                cell.type = table.columns[i].type;
                WriteValue(stream, cell);
            }
        }
}

bool ReadHostTable(BitStream& stream, HostTable& table)
{
    table = HostTable();
    uint8_t columns = 0;
    uint16_t rows = 0;
    if (!stream.ReadUInt8(columns) || columns > kMaxHostCells)
        return false;
    table.columns.resize(columns);
    for (HostCell& column : table.columns)
        if (!stream.ReadString(column.name) || !ReadType(stream, column))
            return false;
    if (!stream.ReadUInt16(rows) || rows > kMaxHostRows)
        return false;
    for (uint16_t r = 0; r < rows; ++r)
    {
        std::vector<HostCell> row(columns);
        for (size_t i = 0; i < columns; ++i)
        {
            uint8_t present = 0;
            if (!stream.ReadUInt8(present) || present > 1)
                return false;
            // Absent cells get their name and type too, so each row has one cell per column and
            // can be indexed by column.
            row[i].name = table.columns[i].name;
            row[i].type = table.columns[i].type;
            row[i].present = present == 1;
            if (row[i].present && !ReadValue(stream, row[i]))
                return false;
        }
        // A row is added only after all its cells were read, so a failure leaves no half-read row
        // in the table.
        table.rows.push_back(std::move(row));
    }
    return true;
}
