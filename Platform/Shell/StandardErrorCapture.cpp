/*
 * Points file descriptor 2 at an in-memory file from construction until Restore, which puts the
 * old descriptor back and copies the file into m_Text. Take and the destructor both go through
 * Restore; after the first call m_File is -1 and a second one does nothing.
 */
#include "Platform/Shell/StandardErrorCapture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

StandardErrorCapture::StandardErrorCapture() : m_Saved(-1), m_File(-1), m_Taken(false)
{
    // Text stdio still buffers belongs to the old target, so it goes out before the switch.
    std::fflush(stderr);
    m_File = memfd_create("stderr-capture", MFD_CLOEXEC);
    m_Saved = m_File >= 0 ? dup(STDERR_FILENO) : -1;
    // Without a file to write into, standard error simply stays as it is.
    if (m_Saved < 0 || dup2(m_File, STDERR_FILENO) < 0)
    {
        if (m_Saved >= 0)
            close(m_Saved);
        if (m_File >= 0)
            close(m_File);
        m_Saved = -1;
        m_File = -1;
    }
}

StandardErrorCapture::~StandardErrorCapture()
{
    Restore();
    if (!m_Taken && !m_Text.empty())
    {
        ssize_t written = write(STDERR_FILENO, m_Text.data(), m_Text.size());
        (void)written;
    }
}

void StandardErrorCapture::Restore()
{
    if (m_File < 0)
        return;
    std::fflush(stderr);
    dup2(m_Saved, STDERR_FILENO);
    close(m_Saved);
    char buffer[4096];
    off_t offset = 0;
    // pread carries its own offset, so the file position the writes left at the end does not
    // matter.
    for (ssize_t got; (got = pread(m_File, buffer, sizeof(buffer), offset)) > 0; offset += got)
        m_Text.append(buffer, size_t(got));
    close(m_File);
    m_File = -1;
    m_Saved = -1;
}

std::string StandardErrorCapture::Take()
{
    Restore();
    m_Taken = true;
    return m_Text;
}
