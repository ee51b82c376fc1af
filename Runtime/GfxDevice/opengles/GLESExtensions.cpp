/*
 * Builds a filtered copy of the driver's extension string and answers lookups from it.
 * ReadGLExtensions splits the string into words, drops those the profile masks or a probe rejects,
 * and joins the rest with single spaces. QueryGLExtension triggers that read when none has been
 * done, so its first call may issue GL calls and needs a current context. ForgetGLExtensions makes
 * the next query read again.
 */
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"

#include <cstring>
#include <sstream>

#include "Runtime/GfxDevice/GfxDeviceProfile.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

namespace
{
std::string s_Extensions;
bool s_Read = false;

// Extensions a driver may advertise without honouring, each with the probe
// that decides whether it stays.
struct ProbedExtension
{
    const char* name;
    bool (*works)();
};
const ProbedExtension kProbedExtensions[] = {
    {"GL_EXT_texture_compression_dxt1", &ProbeDXT1Upload},
    {"GL_OES_vertex_array_object", &ProbeVertexArrayObjects},
};

// Words without an entry in the probe table pass unexamined.
bool PassesProbe(const std::string& word)
{
    for (const ProbedExtension& probed : kProbedExtensions)
        if (word == probed.name)
            return probed.works();
    return true;
}
}

bool HasExtensionWord(const std::string& extensions, const char* name)
{
    if (name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr)
        return false;
    const size_t length = std::strlen(name);
    // A hit may lie inside a longer word, so the search goes on one character later: in "GL_foobar
    // GL_foo", "GL_foo" is rejected at 0 and accepted at 10.
    for (size_t at = extensions.find(name); at != std::string::npos; at = extensions.find(name, at + 1))
    {
        const bool startsWord = at == 0 || extensions[at - 1] == ' ';
        const bool endsWord = at + length == extensions.size() || extensions[at + length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool ProbeDXT1Upload()
{
    // A refused format is the answer here, not a fault to report.
    const GLESFunctions& gles = GLESUnchecked();
    // An error left from earlier calls would otherwise be read below as a refusal of the upload.
    ClearGLESErrors(gles);
    // One opaque white 4 x 4 block: both end colours white, every index 0.
    const unsigned char block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    GLuint texture = 0;
    gles.GenTextures(1, &texture);
    gles.BindTexture(gl::TEXTURE_2D, texture);
    gles.CompressedTexImage2D(gl::TEXTURE_2D, 0, gl::COMPRESSED_RGB_S3TC_DXT1_EXT, 4, 4, 0, sizeof(block), block);
    const bool accepted = gles.GetError() == gl::NO_ERROR;
    // Leaves texture 0 bound on the active unit, whatever was bound before.
    gles.BindTexture(gl::TEXTURE_2D, 0);
    gles.DeleteTextures(1, &texture);
    ClearGLESErrors(gles);
    return accepted;
}

bool ProbeVertexArrayObjects()
{
    const GLESFunctions& gles = GLESUnchecked();
    if (gles.GenVertexArraysOES == nullptr || gles.BindVertexArrayOES == nullptr ||
        gles.DeleteVertexArraysOES == nullptr)
        return false;
    ClearGLESErrors(gles);
    GLuint vertexArray = 0;
    gles.GenVertexArraysOES(1, &vertexArray);
    // An inert entry leaves the name at 0, which counts as not working even though no error is
    // raised.
    bool works = vertexArray != 0 && gles.GetError() == gl::NO_ERROR;
    if (works)
    {
        gles.BindVertexArrayOES(vertexArray);
        gles.BindVertexArrayOES(0);
        works = gles.GetError() == gl::NO_ERROR;
        gles.DeleteVertexArraysOES(1, &vertexArray);
    }
    ClearGLESErrors(gles);
    return works;
}

bool ReadGLExtensions()
{
    // Set before GL is asked, so a null answer also counts as read and later queries do not ask
    // again.
    s_Read = true;
    s_Extensions.clear();
    const GLubyte* text = GLES().GetString(gl::EXTENSIONS);
    if (text == nullptr)
        return false;

    const GfxDeviceProfile& profile = GetGfxDeviceProfile();
    std::istringstream words(reinterpret_cast<const char*>(text));
    std::string word;
    while (words >> word)
    {
        bool masked = false;
        for (const std::string& name : profile.maskedExtensions)
            masked = masked || name == word;
        // The mask is tested first, so a masked extension is never probed.
        if (masked || !PassesProbe(word))
            continue;
        if (!s_Extensions.empty())
            s_Extensions += ' ';
        s_Extensions += word;
    }
    return true;
}

bool QueryGLExtension(const char* name)
{
    if (!s_Read)
        ReadGLExtensions();
    return HasExtensionWord(s_Extensions, name);
}

// Does not trigger a read: the string is empty until ReadGLExtensions or QueryGLExtension has run.
const std::string& GetGLExtensions()
{
    return s_Extensions;
}

void ForgetGLExtensions()
{
    s_Read = false;
    s_Extensions.clear();
}
