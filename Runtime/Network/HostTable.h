#pragma once
// The table requests the master server understands and its table reply.
// A game server adds or updates its row (75) and removes it (76) over its
// own connection; any peer queries a game type's rows (77). The add, update
// and query requests carry three protocol bytes right after the identifier.
//
// Wire forms (BitStream, strings as ReadString/WriteString):
//   75: id, 3 protocol bytes, table, password, mode u8, has row u8, [row u32],
//       cell count u8, cells (name, type u8, value)
//   76: id, table, password, row u32
//   77: id, 3 protocol bytes, table, password
//   78: id, column count u8, columns (name, type u8), row count u16,
//       rows (per column: present u8, [value])
// A value: numeric a 64-bit IEEE double, string a string, binary a u16 length
// and the bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Network/BitStream.h"

enum HostTableMessage
{
    kNetMsgTableUpdateRow = 75,
    kNetMsgTableRemoveRow = 76,
    kNetMsgTableQuery = 77,
    kNetMsgTableQueryReply = 78,
    kNetMsgTableUnknown = 79,
    kNetMsgTableWrongPassword = 80,
    kNetMsgMasterServerRowID = 200,
    kNetMsgMasterServerMessage = 202,
};

enum HostCellType
{
    kHostCellNumeric = 0,
    kHostCellString = 1,
    kHostCellBinary = 2,
};

// The eight cells of a host row, in order.
static const int kHostColumnCount = 8;
extern const char* const kHostColumnNames[kHostColumnCount];
extern const int kHostColumnTypes[kHostColumnCount];

struct HostCell
{
    std::string name;
    int type = kHostCellNumeric;
    bool present = true;
    double number = 0.0;
    std::string text;            // a string's text or a binary cell's bytes
};

struct HostTableRequest
{
    int identifier = 0;
    uint8_t protocol[3] = {0, 0, 0};
    std::string table;
    std::string password;
    int mode = 0;
    bool hasRow = false;
    uint32_t row = 0;
    std::vector<HostCell> cells;
};

static const size_t kMaxHostCells = 32;
static const size_t kMaxHostBinaryBytes = 4095;
static const size_t kMaxHostRows = 4096;

void WriteHostTableRequest(BitStream& stream, const HostTableRequest& request);
// False for a malformed request (bad lengths or counts, bytes left over).
bool ReadHostTableRequest(const uint8_t* data, size_t length, HostTableRequest& request);

// A table: its columns (names and types in the cells of columns) and rows of
// cells in the columns' order.
struct HostTable
{
    std::vector<HostCell> columns;
    std::vector<std::vector<HostCell>> rows;
};

void WriteHostTable(BitStream& stream, const HostTable& table);
// Reads a table after the identifier byte; false for a malformed one.
bool ReadHostTable(BitStream& stream, HostTable& table);
