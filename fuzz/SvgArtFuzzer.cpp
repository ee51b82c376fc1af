// Reads arbitrary bytes as SVG art: placeholders substituted, the
// self-containment check, and, for art that passes it, drawing by librsvg
// into a 16 x 16 image. Unreadable documents are refused with a message.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/GameData/Assets/SvgRasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::map<std::string, std::string> values = {{"fill", "#336699"}};
    std::string document;
    std::vector<std::string> errors;
    if (!SubstituteSvgVariables(text, values, document, errors) || !CheckSvgIsSelfContained(document, errors))
        return 0;
    std::vector<RGBA8> texels;
    std::string error;
    RasterizeSvg(document, 16, 16, texels, error);
    return 0;
}
