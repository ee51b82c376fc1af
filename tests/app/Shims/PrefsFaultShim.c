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
 *                           mount whose lock keeps other descriptors out. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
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
