/*
 * Begin fills m_Surface on a worker thread, and Take and the destructor join that thread before
 * they touch it, so the join orders the two threads' use of the surface and no lock is needed.
 */
#include "Platform/Shell/OffscreenSurfaceStart.h"

#include "Platform/Shell/ShellSurface.h"

OffscreenSurfaceStart::~OffscreenSurfaceStart()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void OffscreenSurfaceStart::Begin(const GLSurfaceRequest& request)
{
    if (m_Thread.joinable() || m_Surface != nullptr)
        return;
    m_Thread = std::thread([this, request] {
        m_Surface = CreateShellSurface(request, true);
        // Released here so that the taking thread can make it current.
        if (m_Surface != nullptr)
            m_Surface->ReleaseCurrent();
    });
}

std::unique_ptr<GLSurface> OffscreenSurfaceStart::Take()
{
    if (m_Thread.joinable())
        m_Thread.join();
    // The move leaves m_Surface null, so Begin can start again afterwards.
    std::unique_ptr<GLSurface> surface = std::move(m_Surface);
    if (surface != nullptr && !surface->MakeCurrent())
        return nullptr;
    return surface;
}
