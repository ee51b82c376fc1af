/*
 * Fills the placeholders of an SVG text, scans the result for outside dependencies and renders it
 * into RGBA texels through librsvg and cairo. The functions keep no state between them: the caller
 * passes the substituted text to the check and then to the rasterizer. The check belongs after the
 * substitution, since a value may itself bring in an href or a url(). The first two append to a
 * list and report several faults in one pass, while the rasterizer stops at its first failure and
 * sets a single message.
 */
#include "tools/GameData/Assets/SvgRasterizer.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include <cairo.h>
#include <librsvg/rsvg.h>

// Copies the text between placeholders and looks up each name, moving forward only, so an inserted
// value is not scanned for placeholders of its own. In "a${x}b" start is 1 and end is 4, the name
// is the one character at 3, and the scan goes on at 5. After a false return, out holds an
// incomplete document.
bool SubstituteSvgVariables(const std::string& text, const std::map<std::string, std::string>& values,
                            std::string& out, std::vector<std::string>& errors)
{
    out.clear();
    out.reserve(text.size());
    bool complete = true;
    size_t position = 0;
    while (position < text.size())
    {
        const size_t start = text.find("${", position);
        if (start == std::string::npos)
        {
            out.append(text, position, std::string::npos);
            break;
        }
        out.append(text, position, start - position);
        const size_t end = text.find('}', start + 2);
        if (end == std::string::npos)
        {
            // Without a closing brace the rest of the text cannot be split into names, so the scan
            // ends here; an unknown name below only clears the flag, and later ones are still
            // reported.
            errors.push_back("unclosed ${ at offset " + std::to_string(start));
            return false;
        }
        const std::string name = text.substr(start + 2, end - start - 2);
        const auto found = values.find(name);
        if (found == values.end())
        {
            errors.push_back("no value for ${" + name + "}");
            complete = false;
        }
        else
            out += found->second;
        position = end + 1;
    }
    return complete;
}

// Runs every check even after one has failed, so the author sees all kinds of fault at once.
bool CheckSvgIsSelfContained(const std::string& text, std::vector<std::string>& errors)
{
    // A lower-case copy lets each pattern match any spelling, such as <TEXT> or HREF; the messages
    // below therefore quote targets in lower case. The lambda takes unsigned char because
    // std::tolower is undefined for negative values.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    bool contained = true;
    // Text would be drawn with the build machine's fonts: art draws its letters as paths.
    static const std::regex textElement(R"(<\s*(svg:)?(text|tspan|textpath)\b)");
    if (std::regex_search(lower, textElement))
    {
        errors.push_back("holds <text>: draw letters as paths (or use a label texture)");
        contained = false;
    }
    if (lower.find("<!doctype") != std::string::npos || lower.find("<!entity") != std::string::npos)
    {
        errors.push_back("holds a DOCTYPE or entity declaration");
        contained = false;
    }
    if (lower.find("@import") != std::string::npos)
    {
        errors.push_back("holds an @import");
        contained = false;
    }
    // The raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote. It also finds xlink:href, as the search may begin within a name.
    static const std::regex href(R"re(href\s*=\s*("([^"]*)"|'([^']*)'))re");
    for (auto it = std::sregex_iterator(lower.begin(), lower.end(), href); it != std::sregex_iterator(); ++it)
    {
        // Group 2 is filled for a double-quoted value and group 3 for a single-quoted one. An
        // empty target is refused like a file name, and so is a data: URI, since neither begins
        // with "#".
        const std::string target = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
        if (target.empty() || target[0] != '#')
        {
            errors.push_back("href \"" + target + "\" names something outside the document");
            contained = false;
        }
    }
    static const std::regex url(R"re(url\s*\(\s*["']?([^"')]*))re");
    for (auto it = std::sregex_iterator(lower.begin(), lower.end(), url); it != std::sregex_iterator(); ++it)
    {
        const std::string target = (*it)[1].str();
        if (target.empty() || target[0] != '#')
        {
            errors.push_back("url(" + target + ") names something outside the document");
            contained = false;
        }
    }
    return contained;
}

// Leaves texels untouched on failure. The caller gives sides above zero.
bool RasterizeSvg(const std::string& text, int width, int height, std::vector<RGBA8>& texels, std::string& error)
{
    GError* failure = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), gsize(text.size()), &failure);
    if (handle == nullptr)
    {
        error = std::string("not readable SVG: ") + (failure != nullptr ? failure->message : "unknown error");
        if (failure != nullptr)
            g_error_free(failure);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, double(width), double(height)};
    const bool drawn = rsvg_handle_render_document(handle, cairo, &viewport, &failure);
    if (!drawn)
    {
        error = std::string("SVG could not be drawn: ") + (failure != nullptr ? failure->message : "unknown error");
        if (failure != nullptr)
            g_error_free(failure);
    }
    // The context is released and the surface flushed before its memory is read, so that all
    // drawing has reached the pixels.
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    if (drawn)
    {
        // Cairo keeps premultiplied native-endian 0xAARRGGBB words.
        texels.assign(size_t(width) * size_t(height), RGBA8());
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows are stepped by cairo's stride in bytes, which may be more than width x 4.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y)
        {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
            for (int x = 0; x < width; ++x)
            {
                const uint32_t word = row[x];
                const unsigned alpha = word >> 24;
                // Divides the alpha back out, rounding to nearest: a channel of 64 under alpha 128
                // gives (64 x 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and would
                // divide by zero; the cap keeps the result within a byte.
                const auto straight = [alpha](unsigned channel) {
                    return alpha == 0 ? uint8_t(0) : uint8_t(std::min(255u, (channel * 255u + alpha / 2) / alpha));
                };
                texels[size_t(y) * size_t(width) + size_t(x)] = {straight((word >> 16) & 0xFF),
                                                                 straight((word >> 8) & 0xFF), straight(word & 0xFF),
                                                                 uint8_t(alpha)};
            }
        }
    }
    // Reached whether or not the drawing succeeded, so both objects are released on either path.
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return drawn;
}
