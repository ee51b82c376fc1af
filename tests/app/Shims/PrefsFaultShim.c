/* Preloaded into a player by the preferences tests: the locks of file
 * systems a test machine does not have, each chosen by an environment
 * variable.
 *
 * NIVEX_SHIM_FLOCK=nfs      an exclusive flock through a descriptor open for
 *                           reading only fails with EBADF, as an NFS
 *                           client's does (flock(2)).
 * NIVEX_SHIM_FLOCK=missing  every flock fails with ENOLCK: a file system
 *                           without flock; fcntl record locks still work.
 * NIVEX_SHIM_SMB=1          once a descriptor holds a flock, opening the
 *                           same file again fails with EACCES, as on an SMB
 *                           mount whose lock keeps other descriptors out.
 * NIVEX_SHIM_NO_EXCHANGE=1  renameat2 refuses RENAME_EXCHANGE with EINVAL,
 *                           as NFS and SMB do.
 * NIVEX_SHIM_EOF_FILE=PATH  preads of the file at PATH end at the offset
 * NIVEX_SHIM_EOF_AT=N       N, as a file system may end a read early under
 * NIVEX_SHIM_EOF_TIMES=K    a racing writer: the first K such reads (all
 *                           of them without K).
 * NIVEX_SHIM_EXCHANGE_GATE=PATH
 *                           while the file at PATH exists, each exchange
 *                           of names prints "shim: stopped before (or
 *                           after) the exchange of 'A' and 'B'" and stops
 *                           the process (SIGSTOP) before or after it, as
 *                           the file's text says ("before" or "after"). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*FlockFunction)(int, int);
typedef int (*OpenFunction)(const char*, int, ...);
typedef FILE* (*FopenFunction)(const char*, const char*);

static int gLockedHandle = -1;
static dev_t gLockedDevice = 0;
static ino_t gLockedInode = 0;

/* Whether a new descriptor is one the lock keeps out. */
static int KeptOut(int handle)
{
    struct stat info;
    return handle >= 0 && getenv("NIVEX_SHIM_SMB") != NULL && gLockedHandle >= 0 && handle != gLockedHandle &&
           fstat(handle, &info) == 0 && info.st_dev == gLockedDevice && info.st_ino == gLockedInode;
}

int flock(int handle, int operation)
{
    static FlockFunction next = NULL;
    if (next == NULL)
        next = (FlockFunction)dlsym(RTLD_NEXT, "flock");
    const char* mode = getenv("NIVEX_SHIM_FLOCK");
    if (mode != NULL && strcmp(mode, "missing") == 0)
    {
        errno = ENOLCK;
        return -1;
    }
    if (mode != NULL && strcmp(mode, "nfs") == 0 && (operation & LOCK_EX) != 0 &&
        (fcntl(handle, F_GETFL) & O_ACCMODE) == O_RDONLY)
    {
        errno = EBADF;
        return -1;
    }
    const int locked = next(handle, operation);
    struct stat info;
    if (locked == 0 && (operation & LOCK_EX) != 0 && fstat(handle, &info) == 0)
    {
        gLockedHandle = handle;
        gLockedDevice = info.st_dev;
        gLockedInode = info.st_ino;
    }
    return locked;
}

int open(const char* path, int flags, ...)
{
    static OpenFunction next = NULL;
    if (next == NULL)
        next = (OpenFunction)dlsym(RTLD_NEXT, "open");
    va_list list;
    va_start(list, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(list, mode_t) : 0;
    va_end(list);
    const int handle = next(path, flags, mode);
    if (!KeptOut(handle))
        return handle;
    close(handle);
    errno = EACCES;
    return -1;
}

/* One function on x86-64, whose file offsets are 64 bits wide either way. */
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

FILE* fopen(const char* path, const char* mode)
{
    static FopenFunction next = NULL;
    if (next == NULL)
        next = (FopenFunction)dlsym(RTLD_NEXT, "fopen");
    FILE* file = next(path, mode);
    if (file == NULL || !KeptOut(fileno(file)))
        return file;
    fclose(file);
    errno = EACCES;
    return NULL;
}

FILE* fopen64(const char* path, const char* mode) __attribute__((alias("fopen")));

typedef ssize_t (*PreadFunction)(int, void*, size_t, off_t);
typedef int (*Renameat2Function)(int, const char*, int, const char*, unsigned int);

/* How many bytes a pread of count at offset may give of the file. */
static size_t EarlyEndOf(int handle, size_t count, off_t offset)
{
    static int cuts = 0;
    const char* path = getenv("NIVEX_SHIM_EOF_FILE");
    const char* at = getenv("NIVEX_SHIM_EOF_AT");
    const char* times = getenv("NIVEX_SHIM_EOF_TIMES");
    struct stat file;
    struct stat named;
    if (path == NULL || at == NULL || fstat(handle, &file) != 0 || stat(path, &named) != 0 ||
        file.st_dev != named.st_dev || file.st_ino != named.st_ino)
        return count;
    const off_t end = (off_t)atoll(at);
    if (offset + (off_t)count <= end)
        return count;
    if (times != NULL && cuts >= atoi(times))
        return count;
    ++cuts;
    return offset >= end ? 0 : (size_t)(end - offset);
}

ssize_t pread(int handle, void* buffer, size_t count, off_t offset)
{
    static PreadFunction next = NULL;
    if (next == NULL)
        next = (PreadFunction)dlsym(RTLD_NEXT, "pread");
    const size_t allowed = EarlyEndOf(handle, count, offset);
    if (allowed == 0 && count != 0)
        return 0;
    return next(handle, buffer, allowed, offset);
}

ssize_t pread64(int handle, void* buffer, size_t count, off_t offset) __attribute__((alias("pread")));

/* Stops the process, when the gate's text says so at this moment. */
static void StopAtExchange(const char* moment, const char* from, const char* to)
{
    const char* gate = getenv("NIVEX_SHIM_EXCHANGE_GATE");
    if (gate == NULL)
        return;
    FILE* file = fopen(gate, "r");
    if (file == NULL)
        return;
    char text[16] = {0};
    const size_t got = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    if (got < strlen(moment) || strncmp(text, moment, strlen(moment)) != 0)
        return;
    char line[8192];
    const int length = snprintf(line, sizeof(line), "shim: stopped %s the exchange of '%s' and '%s'\n", moment, from, to);
    if (length > 0 && write(STDERR_FILENO, line, (size_t)length) < 0)
        return;
    raise(SIGSTOP);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    static Renameat2Function next = NULL;
    if (next == NULL)
        next = (Renameat2Function)dlsym(RTLD_NEXT, "renameat2");
    if ((flags & RENAME_EXCHANGE) == 0)
        return next(fromFolder, from, toFolder, to, flags);
    const char* refused = getenv("NIVEX_SHIM_NO_EXCHANGE");
    if (refused != NULL && strcmp(refused, "1") == 0)
    {
        errno = EINVAL;
        return -1;
    }
    StopAtExchange("before", from, to);
    const int exchanged = next(fromFolder, from, toFolder, to, flags);
    const int error = errno;
    StopAtExchange("after", from, to);
    errno = error;
    return exchanged;
}
