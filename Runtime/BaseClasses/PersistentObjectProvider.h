#pragma once
// What the object layer asks of the persistent manager: loading objects on
// demand by instance ID and forgetting the file behind a deleted object. The
// persistent manager installs itself here when it is created; without one,
// nothing can be loaded and every non-live ID resolves to null.

#include <cstdint>

class Object;

// A reference as a serialized file stores it: m_FileID 0 is the file itself,
// n the n-th external reference; m_PathID 0 is null.
struct FileLocalReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

class PersistentObjectProvider
{
public:
    virtual ~PersistentObjectProvider() {}
    // Main thread: the object, loaded and integrated when needed, or null.
    virtual Object* LoadObjectIfNeeded(int instanceID) = 0;
    // Any other thread: loads without integrating on the main thread's behalf.
    virtual Object* LoadObjectByInstanceID(int instanceID) = 0;
    virtual bool IsObjectAvailable(int instanceID) = 0;
    // markDestroyed: the file's entry is marked destroyed; otherwise only the ID is forgotten.
    virtual void DetachObjectFromFile(int instanceID, bool markDestroyed) = 0;
    virtual bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID) = 0;
    virtual bool InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference) = 0;
    // The provider's own lock over its files (the persistent manager's
    // stream lock), taken before the ID-map lock; a provider without files
    // of its own has nothing to lock.
    virtual void Lock() {}
    virtual void Unlock() {}
};

void SetPersistentObjectProvider(PersistentObjectProvider* provider);
PersistentObjectProvider* GetPersistentObjectProvider();

// Forwarded to the provider; false and a zero result without one.
bool FileLocalReferenceToInstanceID(const FileLocalReference& reference, int& instanceID);
bool InstanceIDToFileLocalReference(int instanceID, FileLocalReference& reference);
