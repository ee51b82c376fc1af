#pragma once
// The recording GL table: every call is logged with its arguments, queries
// are answered from a script, and, when given a table to forward to, calls
// also reach a real context (whose answers serve the queries the script does
// not answer). It serves call-order tests; pixels are always checked on a
// real context.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLESFunctions.h"

struct GLESRecordedCall
{
    std::string name;           // "glEnable"
    std::vector<double> args;   // numbers; pointers as their address
    std::string text;           // "glEnable(3042)"
};

class GLESRecorder
{
public:
    // forwardTo may be null: then nothing reaches GL and unscripted queries
    // leave their output alone (or answer 0).
    explicit GLESRecorder(const GLESFunctions* forwardTo = nullptr);
    // Puts back the table installed before Install.
    ~GLESRecorder();
    GLESRecorder(const GLESRecorder&) = delete;
    GLESRecorder& operator=(const GLESRecorder&) = delete;

    // Makes the recording table the installed one (one recorder at a time).
    void Install();
    const GLESFunctions& Table() const { return m_Table; }

    // Script. A null text makes glGetString answer null.
    void AnswerString(GLenum name, const char* text);
    void AnswerIntegers(GLenum pname, const std::vector<GLint>& values);
    void AnswerFloats(GLenum pname, const std::vector<GLfloat>& values);
    // Answers of glCheckFramebufferStatusOES in turn; the last one repeats.
    void AnswerFramebufferStatuses(const std::vector<GLenum>& statuses);
    // glGetError answers these in turn before asking the forward table.
    void QueueError(GLenum error);

    const std::vector<GLESRecordedCall>& Calls() const { return m_Calls; }
    void Clear() { m_Calls.clear(); }
    size_t Count(const std::string& name) const;
    // The calls of that name, in order.
    std::vector<GLESRecordedCall> CallsNamed(const std::string& name) const;
    // One call per line.
    std::string Trace() const;

    // For the table's entries.
    void Record(const char* name, std::vector<double> args, std::string text);
    const GLESFunctions* Forward() const { return m_Forward; }
    const GLubyte* ScriptedString(GLenum name, bool& scripted) const;
    const std::vector<GLint>* ScriptedIntegers(GLenum pname) const;
    const std::vector<GLfloat>* ScriptedFloats(GLenum pname) const;
    bool NextFramebufferStatus(GLenum& status);
    bool NextQueuedError(GLenum& error);
    GLuint NextName() { return ++m_LastName; }

    static GLESRecorder* Current();

private:
    const GLESFunctions* m_Forward;
    GLESFunctions m_Table;
    const GLESFunctions* m_Previous;
    bool m_Installed;
    std::vector<GLESRecordedCall> m_Calls;
    std::map<GLenum, std::unique_ptr<std::string>> m_Strings; // null pointer: null answer
    std::map<GLenum, std::vector<GLint>> m_Integers;
    std::map<GLenum, std::vector<GLfloat>> m_Floats;
    std::vector<GLenum> m_FramebufferStatuses;
    size_t m_NextFramebufferStatus;
    std::deque<GLenum> m_Errors;
    GLuint m_LastName;
};
