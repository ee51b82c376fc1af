#pragma once
// An exclusive lock on a whole open file, taken at once or not at all, for
// files two programs must not write at the same time (the preferences, a
// game build's target). The descriptor should be open for writing: an NFS
// client refuses an exclusive flock through a read-only one.

// True when the lock is taken. Otherwise false with errno, EWOULDBLOCK when
// another open file holds it. Where the file system has no flock a record
// lock over the whole file stands in, owned by the open file as a flock is.
bool LockWholeFileNow(int descriptor);
