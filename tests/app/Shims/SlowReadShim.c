/* Preloaded into a player by the quit tests: a read that takes as long as
 * the test wants, as a read of a hung or slow mount does.
 *
 * NIVEX_SHIM_SLOW_READ_FILE=PATH  the file whose reads are held (the path
 *                                 as the player opens it)
 * NIVEX_SHIM_SLOW_READ_GATE=PATH  a named pipe: each read of the file first
 *                                 opens it for reading and reads it to its
 *                                 end, so the read begins once the test
 *                                 can open the pipe's other end, and goes
 *                                 on when the test closes it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*OpenFunction)(const char*, int, ...);
typedef ssize_t (*ReadFunction)(int, void*, size_t);

/* The descriptors open on the held file (a few at once at most), opened
 * and read by the main thread and the loading thread alike. */
static pthread_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
static int gHeld[16];
static int gHeldCount = 0;

static int IsHeldPath(const char* path)
{
    const char* held = getenv("NIVEX_SHIM_SLOW_READ_FILE");
    return held != NULL && path != NULL && strcmp(path, held) == 0;
}

static void Remember(int handle, const char* path)
{
    if (handle < 0 || !IsHeldPath(path))
        return;
    pthread_mutex_lock(&gLock);
    if (gHeldCount < 16)
        gHeld[gHeldCount++] = handle;
    pthread_mutex_unlock(&gLock);
}

static int IsHeld(int handle)
{
    int held = 0;
    pthread_mutex_lock(&gLock);
    for (int i = 0; i < gHeldCount; ++i)
        if (gHeld[i] == handle)
            held = 1;
    pthread_mutex_unlock(&gLock);
    return held;
}

static void Forget(int handle)
{
    pthread_mutex_lock(&gLock);
    for (int i = 0; i < gHeldCount; ++i)
        if (gHeld[i] == handle)
            gHeld[i--] = gHeld[--gHeldCount];
    pthread_mutex_unlock(&gLock);
}

static ReadFunction NextRead(void)
{
    static ReadFunction next = NULL;
    if (next == NULL)
        next = (ReadFunction)dlsym(RTLD_NEXT, "read");
    return next;
}

/* Waits for the test: the gate's other end opened, then closed. */
static void PassTheGate(void)
{
    const char* gate = getenv("NIVEX_SHIM_SLOW_READ_GATE");
    if (gate == NULL)
        return;
    static OpenFunction nextOpen = NULL;
    if (nextOpen == NULL)
        nextOpen = (OpenFunction)dlsym(RTLD_NEXT, "open");
    const int pipe = nextOpen(gate, O_RDONLY | O_CLOEXEC);
    if (pipe < 0)
        return;
    char buffer[64];
    ssize_t got;
    while ((got = NextRead()(pipe, buffer, sizeof buffer)) != 0)
        if (got < 0 && errno != EINTR)
            break;
    close(pipe);
}

#define SHIM_OPEN(name)                                                                                           \
    int name(const char* path, int flags, ...)                                                                    \
    {                                                                                                             \
        static OpenFunction next = NULL;                                                                          \
        if (next == NULL)                                                                                         \
            next = (OpenFunction)dlsym(RTLD_NEXT, #name);                                                         \
        mode_t mode = 0;                                                                                          \
        if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)                                           \
        {                                                                                                         \
            va_list arguments;                                                                                    \
            va_start(arguments, flags);                                                                           \
            mode = va_arg(arguments, mode_t);                                                                     \
            va_end(arguments);                                                                                    \
        }                                                                                                         \
        const int handle = next(path, flags, mode);                                                               \
        Remember(handle, path);                                                                                   \
        return handle;                                                                                            \
    }

SHIM_OPEN(open)
SHIM_OPEN(open64)

ssize_t read(int handle, void* buffer, size_t count)
{
    if (IsHeld(handle))
        PassTheGate();
    return NextRead()(handle, buffer, count);
}

int close(int handle)
{
    typedef int (*CloseFunction)(int);
    static CloseFunction next = NULL;
    if (next == NULL)
        next = (CloseFunction)dlsym(RTLD_NEXT, "close");
    Forget(handle);
    return next(handle);
}
