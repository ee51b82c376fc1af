/*
 * Builds a table of GL functions that log each call in the current recorder and pass it on to an
 * optional second table. Macro-generated entries share RecordAndForward; the constructor then
 * replaces some query and name-generating slots with wrappers that also consult the recorder's
 * script. GL entry points carry no context argument, so the entries find their recorder through
 * s_Current, which the constructor and Install set. Answers must be scripted before the GL call
 * that is to see them.
 */
#include "Runtime/GfxDevice/opengles/GLESRecorder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/opengles/GLESCallFormat.h"

namespace
{
// Not owned. The latest recorder to be constructed or installed wins, and a recorder's destructor
// clears this only if it still points to that recorder.
GLESRecorder* s_Current = nullptr;

template<typename R, typename Forward, typename Tuple>
R RecordAndForward(const char* name, Forward forward, const Tuple& arguments)
{
    GLESRecorder* recorder = s_Current;
    if (recorder == nullptr)
        return GLESZeroValue<R>();
    // Logged before forwarding, so the call is in the log even when there is no table to forward
    // to.
    recorder->Record(name, glescall::ArgumentValues(arguments), glescall::CallText(name, arguments));
    if (recorder->Forward() != nullptr)
        return forward(*recorder->Forward());
    return GLESZeroValue<R>();
}

// Expands to one function per listed GL call. The parenthesised args serve twice: as the argument
// list of the forwarded call and as that of make_tuple, which feeds the log. A null slot in the
// forward table still leaves a log entry and gives the zero value.
#define NIVEX_GLES_RECORDING_ENTRY(ret, name, params, args)                                                   \
    ret Recording##name params                                                                                 \
    {                                                                                                          \
        return RecordAndForward<ret>(                                                                          \
            "gl" #name,                                                                                        \
            [&](const GLESFunctions& f) -> ret {                                                               \
                if (f.name == nullptr)                                                                         \
                    return GLESZeroValue<ret>();                                                                              \
                return f.name args;                                                                            \
            },                                                                                                 \
            std::make_tuple args);                                                                             \
    }
NIVEX_GLES_FUNCTIONS(NIVEX_GLES_RECORDING_ENTRY)
#undef NIVEX_GLES_RECORDING_ENTRY

// Queries: the script first, then the forward table.
const GLubyte* ScriptedGetString(GLenum name)
{
    GLESRecorder* recorder = s_Current;
    // Runs even when the script has the answer, because this is what logs the call.
    const GLubyte* forwarded = RecordingGetString(name);
    if (recorder == nullptr)
        return forwarded;
    bool scripted = false;
    const GLubyte* answer = recorder->ScriptedString(name, scripted);
    // The flag decides, not the pointer, since null is a valid scripted answer.
    return scripted ? answer : forwarded;
}

void ScriptedGetIntegerv(GLenum pname, GLint* params)
{
    // Must come first: the scripted values then overwrite whatever the real context wrote.
    RecordingGetIntegerv(pname, params);
    if (s_Current == nullptr)
        return;
    if (const std::vector<GLint>* values = s_Current->ScriptedIntegers(pname))
        std::copy(values->begin(), values->end(), params);
}

void ScriptedGetFloatv(GLenum pname, GLfloat* params)
{
    RecordingGetFloatv(pname, params);
    if (s_Current == nullptr)
        return;
    if (const std::vector<GLfloat>* values = s_Current->ScriptedFloats(pname))
        std::copy(values->begin(), values->end(), params);
}

GLenum ScriptedGetError()
{
    GLESRecorder* recorder = s_Current;
    GLenum queued = gl::NO_ERROR;
    // A queued error bypasses the forward table, so an error pending in the real context stays
    // there for a later glGetError. RecordingGetError is skipped too, hence the explicit Record.
    if (recorder != nullptr && recorder->NextQueuedError(queued))
    {
        recorder->Record("glGetError", {}, "glGetError()");
        return queued;
    }
    return RecordingGetError();
}

GLenum ScriptedCheckFramebufferStatusOES(GLenum target)
{
    // Logs and forwards even if a scripted status then replaces the result.
    const GLenum forwarded = RecordingCheckFramebufferStatusOES(target);
    GLenum scripted = 0;
    if (s_Current != nullptr && s_Current->NextFramebufferStatus(scripted))
        return scripted;
    return forwarded;
}

// Without a context to forward to, names still come out distinct.
template<void (*Recording)(GLsizei, GLuint*)>
void NamingGen(GLsizei n, GLuint* names)
{
    Recording(n, names);
    // One counter serves every kind of object: generating two textures gives 1 and 2, and a buffer
    // after them gets 3. With a forward table the names are left to the real context.
    if (s_Current != nullptr && s_Current->Forward() == nullptr)
        for (GLsizei i = 0; i < n; ++i)
            names[i] = s_Current->NextName();
}
} // namespace

GLESRecorder::GLESRecorder(const GLESFunctions* forwardTo)
    : m_Forward(forwardTo), m_Previous(nullptr), m_Installed(false), m_NextFramebufferStatus(0), m_LastName(0)
{
#define NIVEX_GLES_SET_RECORDING(ret, name, params, args) m_Table.name = &Recording##name;
    // Fills every slot first; the assignments below must follow it, or the plain entries would
    // overwrite the scripted ones.
    NIVEX_GLES_FUNCTIONS(NIVEX_GLES_SET_RECORDING)
#undef NIVEX_GLES_SET_RECORDING
    m_Table.GetString = &ScriptedGetString;
    m_Table.GetIntegerv = &ScriptedGetIntegerv;
    m_Table.GetFloatv = &ScriptedGetFloatv;
    m_Table.GetError = &ScriptedGetError;
    m_Table.CheckFramebufferStatusOES = &ScriptedCheckFramebufferStatusOES;
    // The entry to wrap is a template argument, so each instantiation is a distinct plain function
    // that fits a table slot.
    m_Table.GenTextures = &NamingGen<&RecordingGenTextures>;
    m_Table.GenBuffers = &NamingGen<&RecordingGenBuffers>;
    m_Table.GenFramebuffersOES = &NamingGen<&RecordingGenFramebuffersOES>;
    m_Table.GenRenderbuffersOES = &NamingGen<&RecordingGenRenderbuffersOES>;
    m_Table.GenVertexArraysOES = &NamingGen<&RecordingGenVertexArraysOES>;
    // Current even before Install, so calls made directly through Table() are recorded.
    s_Current = this;
}

GLESRecorder::~GLESRecorder()
{
    if (m_Installed)
        SetGLESFunctions(m_Previous);
    // A newer recorder may have become current; it must stay so.
    if (s_Current == this)
        s_Current = nullptr;
}

void GLESRecorder::Install()
{
    // Only the first Install saves the old table. A second would save this recorder's own m_Table,
    // and the destructor would then leave a dangling table installed.
    if (!m_Installed)
        m_Previous = &GLES();
    m_Installed = true;
    s_Current = this;
    SetGLESFunctions(&m_Table);
}

GLESRecorder* GLESRecorder::Current()
{
    return s_Current;
}

void GLESRecorder::AnswerString(GLenum name, const char* text)
{
    // A stored null pointer means "answer null", while a missing key means "not scripted". The
    // text is copied, so the caller's buffer may go away.
    m_Strings[name] = text != nullptr ? std::make_unique<std::string>(text) : nullptr;
}

void GLESRecorder::AnswerIntegers(GLenum pname, const std::vector<GLint>& values)
{
    m_Integers[pname] = values;
}

void GLESRecorder::AnswerFloats(GLenum pname, const std::vector<GLfloat>& values)
{
    m_Floats[pname] = values;
}

void GLESRecorder::AnswerFramebufferStatuses(const std::vector<GLenum>& statuses)
{
    m_FramebufferStatuses = statuses;
    m_NextFramebufferStatus = 0;
}

void GLESRecorder::QueueError(GLenum error)
{
    m_Errors.push_back(error);
}

size_t GLESRecorder::Count(const std::string& name) const
{
    // Matches the whole name with its prefix: "glEnable" does not count "glEnableClientState".
    return size_t(std::count_if(m_Calls.begin(), m_Calls.end(),
                                [&](const GLESRecordedCall& call) { return call.name == name; }));
}

std::vector<GLESRecordedCall> GLESRecorder::CallsNamed(const std::string& name) const
{
    std::vector<GLESRecordedCall> calls;
    for (const GLESRecordedCall& call : m_Calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

std::string GLESRecorder::Trace() const
{
    std::string trace;
    for (const GLESRecordedCall& call : m_Calls)
        trace += call.text + "\n";
    return trace;
}

void GLESRecorder::Record(const char* name, std::vector<double> args, std::string text)
{
    m_Calls.push_back({name, std::move(args), std::move(text)});
}

const GLubyte* GLESRecorder::ScriptedString(GLenum name, bool& scripted) const
{
    auto it = m_Strings.find(name);
    scripted = it != m_Strings.end();
    if (!scripted || it->second == nullptr)
        return nullptr;
    // Points into the stored string, so it holds until that name is scripted again or the recorder
    // is destroyed.
    return reinterpret_cast<const GLubyte*>(it->second->c_str());
}

const std::vector<GLint>* GLESRecorder::ScriptedIntegers(GLenum pname) const
{
    auto it = m_Integers.find(pname);
    // Null means not scripted; an empty vector counts as scripted but copies nothing.
    return it != m_Integers.end() ? &it->second : nullptr;
}

const std::vector<GLfloat>* GLESRecorder::ScriptedFloats(GLenum pname) const
{
    auto it = m_Floats.find(pname);
    return it != m_Floats.end() ? &it->second : nullptr;
}

bool GLESRecorder::NextFramebufferStatus(GLenum& status)
{
    if (m_FramebufferStatuses.empty())
        return false;
    // The index is clamped to the last entry: two statuses A and B answer A, B, B and so on. The
    // empty check above keeps size() - 1 from wrapping.
    status = m_FramebufferStatuses[std::min(m_NextFramebufferStatus, m_FramebufferStatuses.size() - 1)];
    ++m_NextFramebufferStatus;
    return true;
}

bool GLESRecorder::NextQueuedError(GLenum& error)
{
    if (m_Errors.empty())
        return false;
    error = m_Errors.front();
    m_Errors.pop_front();
    return true;
}
