/*
 * Builds the engine's table of GL functions from the system library and installs it together with
 * the capability probe. Compile-time checks stop the build if a listed constant or either of two
 * types differs from the system headers.
 */
#include "Platform/GL/GLESSystemFunctions.h"

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <type_traits>

#include "Platform/GL/GLGraphicsCapsProbe.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

// Our constants must be the system's.
#define NIVEX_CHECK_GLES_CONSTANT(name, value)                                                                \
    static_assert(gl::name == GL_##name, "gl::" #name " differs from the system's GL_" #name);
NIVEX_GLES_CONSTANTS(NIVEX_CHECK_GLES_CONSTANT)
#undef NIVEX_CHECK_GLES_CONSTANT

static_assert(std::is_same<GLsizeiptr, khronos_ssize_t>::value, "GLsizeiptr differs from the system's");
static_assert(std::is_same<GLfixed, khronos_int32_t>::value, "GLfixed differs from the system's");

namespace
{
GLESFunctions LoadSystemTable()
{
    GLESFunctions table;
// Core entries are linked directly, GetString becoming &::glGetString. Extension entries are
// looked up at run time, so a missing one yields null instead of a link error.
#define NIVEX_SET_CORE_ENTRY(ret, name, params, args) table.name = &::gl##name;
    NIVEX_GLES_CORE_FUNCTIONS(NIVEX_SET_CORE_ENTRY)
#undef NIVEX_SET_CORE_ENTRY
#define NIVEX_SET_EXTENSION_ENTRY(ret, name, params, args)                                                    \
    table.name = reinterpret_cast<decltype(table.name)>(eglGetProcAddress("gl" #name));
    NIVEX_GLES_EXTENSION_FUNCTIONS(NIVEX_SET_EXTENSION_ENTRY)
#undef NIVEX_SET_EXTENSION_ENTRY
    return table;
}
} // namespace

const GLESFunctions& SystemGLESFunctions()
{
    // A local static is built once, even if threads race to the first call, and its address stays
    // valid for the pointer installed below.
    static const GLESFunctions table = LoadSystemTable();
    return table;
}

void InstallSystemGLES(bool checking)
{
    const GLESFunctions& system = SystemGLESFunctions();
    SetGLESFunctions(checking ? CheckingGLESFunctions(system) : &system);
    SetGraphicsCapsProbe(&ProbeGraphicsCaps);
}
