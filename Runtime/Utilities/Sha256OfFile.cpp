#include "Runtime/Utilities/Sha256.h"

#include "Runtime/Utilities/File.h"

bool Sha256HexOfFile(const std::string& path, std::string& hex, std::string& error)
{
    // No size bound: the file passes through a piece at a time, and the
    // listed files are as large as the game's levels and assemblies are.
    RegularFileReader reader;
    if (!reader.Open(path))
    {
        error = reader.GetReason();
        return false;
    }
    Sha256Stream digest;
    static const size_t kPieceBytes = 64 * 1024;
    unsigned char buffer[kPieceBytes];
    uint64_t total = 0;
    for (;;)
    {
        const int64_t got = reader.Read(buffer, sizeof buffer);
        if (got < 0)
        {
            error = reader.GetReason();
            return false;
        }
        if (got > 0 && !digest.Add(buffer, static_cast<size_t>(got), error))
            return false;
        total += static_cast<uint64_t>(got);
        if (static_cast<size_t>(got) < sizeof buffer)
            break;
    }
    // Cut short meanwhile, the file's bytes are not those it was opened with.
    if (total < reader.GetSize())
    {
        error = "it changed while it was read";
        return false;
    }
    return digest.FinishHex(hex, error);
}
