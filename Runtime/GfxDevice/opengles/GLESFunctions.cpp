/*
 * Expands the entry list into two sets of functions, inert ones and checking ones, and keeps a
 * pointer to the table that GLES() returns. A checked call runs through CheckedInvoke to the same
 * entry of the base table, then CheckAfterCall asks the base for an error and passes it to the
 * handler. CheckingGLESFunctions only prepares the checking table; SetGLESFunctions must still
 * install it. All of this is shared static state without locking.
 */
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

#include <type_traits>

#include "Runtime/GfxDevice/opengles/GLESCallFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Inert entries: no GL, nothing done, zero answers.
#define NIVEX_GLES_INERT_ENTRY(ret, name, params, args)                                                       \
    ret Inert##name params                                                                                     \
    {                                                                                                          \
        return GLESZeroValue<ret>();                                                                                          \
    }
NIVEX_GLES_FUNCTIONS(NIVEX_GLES_INERT_ENTRY)
#undef NIVEX_GLES_INERT_ENTRY

GLESFunctions MakeInertTable()
{
    // Extension entries are filled as well, so the inert table has no null entry to copy from.
    GLESFunctions table;
#define NIVEX_GLES_SET_INERT(ret, name, params, args) table.name = &Inert##name;
    NIVEX_GLES_FUNCTIONS(NIVEX_GLES_SET_INERT)
#undef NIVEX_GLES_SET_INERT
    return table;
}

const GLESFunctions s_InertTable = MakeInertTable();
const GLESFunctions* s_Installed = &s_InertTable;

// The checking table wraps one base at a time.
GLESFunctions s_CheckingTable;
const GLESFunctions* s_CheckingBase = nullptr;

void ReportGLError(const char* call, GLenum error)
{
    ErrorString(StringPrintf("OpenGLES error 0x%04X after %s", error, call));
}
GLESErrorHandler s_ErrorHandler = &ReportGLError;

template<typename Tuple>
void CheckAfterCall(const char* name, const Tuple& arguments)
{
    // Asked of the base directly, as GLES() may be the checking table itself. Reading an error
    // clears it in GL, so callers that want to see errors themselves must go through
    // GLESUnchecked().
    const GLenum error = s_CheckingBase->GetError();
    if (error != gl::NO_ERROR)
        s_ErrorHandler(glescall::CallText(name, arguments).c_str(), error);
}

// The result is held while the error is checked, and void needs its own branch because it cannot
// be stored in a variable.
template<typename R, typename Call, typename Tuple>
R CheckedInvoke(const char* name, Call call, const Tuple& arguments)
{
    if constexpr (std::is_void_v<R>)
    {
        call();
        CheckAfterCall(name, arguments);
    }
    else
    {
        R result = call();
        CheckAfterCall(name, arguments);
        return result;
    }
}

// The args of an entry carry their own parentheses, so they complete both the base call and
// std::make_tuple: AlphaFunc becomes s_CheckingBase->AlphaFunc(func, ref) and
// std::make_tuple(func, ref), reported as "glAlphaFunc". The lambda delays the call until
// CheckedInvoke runs it.
#define NIVEX_GLES_CHECKING_ENTRY(ret, name, params, args)                                                    \
    ret Checking##name params                                                                                  \
    {                                                                                                          \
        return CheckedInvoke<ret>(                                                                             \
            "gl" #name, [&]() -> ret { return s_CheckingBase->name args; }, std::make_tuple args);           \
    }
NIVEX_GLES_FUNCTIONS(NIVEX_GLES_CHECKING_ENTRY)
#undef NIVEX_GLES_CHECKING_ENTRY

// Asking for the error must not clear it before the caller sees it.
GLenum CheckingGetErrorPassThrough()
{
    return s_CheckingBase->GetError();
}
} // namespace

const GLESFunctions& GLES()
{
    return *s_Installed;
}

void SetGLESFunctions(const GLESFunctions* table)
{
    s_Installed = table != nullptr ? table : &s_InertTable;
}

const GLESFunctions& GLESUnchecked()
{
    // Only the checking table is looked through; any other installed table is returned as it is.
    if (s_Installed == &s_CheckingTable && s_CheckingBase != nullptr)
        return *s_CheckingBase;
    return *s_Installed;
}

void ClearGLESErrors(const GLESFunctions& table)
{
    // The condition does the work, each pass taking one error; an inert table answers 0 and ends
    // the loop at once.
    for (int i = 0; i < 16 && table.GetError() != gl::NO_ERROR; ++i)
    {
    }
}

bool HasAllGLESFunctions(const GLESFunctions& table)
{
    bool all = true;
#define NIVEX_GLES_TEST_ENTRY(ret, name, params, args) all = all && table.name != nullptr;
    NIVEX_GLES_FUNCTIONS(NIVEX_GLES_TEST_ENTRY)
#undef NIVEX_GLES_TEST_ENTRY
    return all;
}

// Afterwards a null test no longer tells whether the context offers an extension entry.
void FillMissingGLESFunctionsWithInert(GLESFunctions& table)
{
#define NIVEX_GLES_FILL_ENTRY(ret, name, params, args)                                                        \
    if (table.name == nullptr)                                                                                 \
        table.name = s_InertTable.name;
    NIVEX_GLES_FUNCTIONS(NIVEX_GLES_FILL_ENTRY)
#undef NIVEX_GLES_FILL_ENTRY
}

const GLESFunctions* CheckingGLESFunctions(const GLESFunctions& base)
{
    // The same static table is rewritten on each call, so a pointer returned earlier now leads to
    // the new base.
    s_CheckingBase = &base;
#define NIVEX_GLES_SET_CHECKING(ret, name, params, args)                                                      \
    s_CheckingTable.name = base.name != nullptr ? &Checking##name : nullptr;
    // This also gives GetError its generated wrapper, so the pass-through has to be assigned after
    // it. That wrapper would ask the base a second time and report an error the caller had not yet
    // seen.
    NIVEX_GLES_FUNCTIONS(NIVEX_GLES_SET_CHECKING)
#undef NIVEX_GLES_SET_CHECKING
    s_CheckingTable.GetError = base.GetError != nullptr ? &CheckingGetErrorPassThrough : nullptr;
    return &s_CheckingTable;
}

void SetGLESErrorHandler(GLESErrorHandler handler)
{
    // Null brings back the default report, so CheckAfterCall can call the handler without a test.
    s_ErrorHandler = handler != nullptr ? handler : &ReportGLError;
}
