/*
 * Checks how stored objects get instance IDs, are read from serialized files and enter the live
 * object map, using small probe objects written to a scratch folder. A file is written first, then
 * IDs are asked for by path and local ID, and the object is read either on demand through a
 * reference or in a batch. A batch waits in a queue until the main thread integrates it, and the
 * probes record on which thread and in which order they were woken. The fixture gives each test a
 * fresh manager and puts the process-wide ID counter back afterwards.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/Word.h"
#include "Support/EngineClasses.h"
#include "Support/LogCapture.h"
#include "tools/lib/SerializedFileWriter.h"
#include "tests/Support/TestWorkingDirectory.h"

// A stored object with a value and one reference, recording what happens to
// it. Its class ID is one the engine leaves free.
class PersistentProbe : public Object
{
    DECLARE_OBJECT_CLASS(PersistentProbe, Object, 199)
    DECLARE_OBJECT_SERIALIZE()
public:
    PersistentProbe(BaseAllocator* allocator, ObjectCreationMode) : Object(allocator) {}

    // Appends the mode instead of overwriting it, so a second wake-up of the same object shows as
    // a second entry. The shared counter gives the order among probes: the first one woken after
    // SetUp gets 0.
    void Awake(AwakeFromLoadMode mode) override
    {
        awakeModes.push_back(int(mode));
        awakeOnMainThread = IsMainThread();
        awakeOrder = s_AwakeCounter++;
    }
    void ThreadAwake() override
    {
        // Runs before integration, when the object is not yet in the live map. The thread-safe
        // lookup is stored as it came out, so a test can later compare it with the real neighbour.
        threadAwakeOffMainThread = !IsMainThread();
        // References between objects of one batch resolve to their queue
        // records before anything is integrated.
        referenceSeenInThreadAwake = InstanceIDToObjectThreadSafe(reference.GetInstanceID());
    }

    int32_t value = 0;
    PPtr<Object> reference;

    std::vector<int> awakeModes;
    bool awakeOnMainThread = false;
    // Stays -1 until Awake has run, which keeps an object that was never woken apart from the
    // first one woken, which has 0.
    int awakeOrder = -1;
    bool threadAwakeOffMainThread = false;
    // Null both when ThreadAwake never ran and when the reference did not resolve at that moment.
    Object* referenceSeenInThreadAwake = nullptr;

    // Shared by all probes and reset in SetUp. It is a plain int, which suffices because wake-ups
    // happen on the main thread.
    static int s_AwakeCounter;
};

int PersistentProbe::s_AwakeCounter = 0;

IMPLEMENT_OBJECT_CLASS(PersistentProbe)

template <class TransferFunction>
void PersistentProbe::Transfer(TransferFunction& transfer)
{
    // The order of the transfers is the order of the stored bytes: base class, value, reference.
    // The damaged-file test cuts the data short and counts on the reference being last.
    TRANSFER_BASE_CLASS(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(reference, "reference");
}

IMPLEMENT_OBJECT_SERIALIZE(PersistentProbe)

namespace
{
// One stored probe: local ID, value and the local reference it holds.
struct StoredProbe
{
    int32_t localID;
    int32_t value;
    // 0 means the file itself, 1 the first external path given to the writer, and so on.
    int32_t referenceFileID;
    // 0 means no reference, and the file ID is then ignored.
    int32_t referencePathID;
};

// Fits a std::function to the thread's plain callback. The pointer is to the caller's function
// object, which has to live until the thread is joined.
void* RunFunction(void* userData)
{
    (*static_cast<std::function<void()>*>(userData))();
    return nullptr;
}

// Loading-thread reads belong off the main thread: there, references met in
// ThreadAwake resolve through the queue instead of loading on the main thread.
void RunOnLoadingThread(std::function<void()> work)
{
    Thread thread;
    thread.Start(&RunFunction, &work);
    // The thread works on the address of the parameter, so returning before the join would leave
    // it with a dead function object. After it, results written by the work can be read without a
    // lock.
    thread.Join(false);
}

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureEngineClassRegistry();
        // The class registry outlives a single test, so the probe class is registered only the
        // first time. The registry is set up again afterwards to take in the new class.
        if (Object::FindClassInfo(PersistentProbe::kClassID) == nullptr)
        {
            PersistentProbe::RegisterType();
            Object::SetupClassRegistry();
        }
        PersistentProbe::s_AwakeCounter = 0;
        // Some tests push the run-time counter far down. It is saved here and restored in TearDown
        // so that later tests do not depend on the order they run in.
        m_SavedRuntimeCounter = GetRuntimeInstanceIDCounter();
        const std::string folder = MakeScratchFolder("nivex-persistent");
        ASSERT_FALSE(folder.empty());
        m_Folder = folder;
        m_Manager = new PathNamePersistentManager(2);
    }

    void TearDown() override
    {
        // Probes go first, while the manager that may hold their IDs still exists, then the
        // manager with its open files, and last the folder those files lie in. The search fills a
        // list of its own, so deleting while walking it is fine.
        std::vector<Object*> probes;
        Object::FindObjectsOfClassID(PersistentProbe::kClassID, &probes);
        for (Object* probe : probes)
            DeleteObjectLocked(probe);
        delete m_Manager;
        DeleteFileOrFolderRecursive(m_Folder);
        SetRuntimeInstanceIDCounterForTests(m_SavedRuntimeCounter);
    }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    // Writes a file of probes; references into other files go through the
    // external references listed.
    std::string WriteProbeFile(const std::string& name, const std::vector<StoredProbe>& probes,
                               const std::vector<std::string>& externalPaths = {})
    {
        SerializedFileWriter writer;
        // The order of the paths decides the file IDs: the first becomes 1, the second 2.
        for (const std::string& external : externalPaths)
        {
            SerializedExternalRef reference;
            reference.pathName = external;
            writer.AddExternalRef(reference);
        }
        for (size_t i = 0; i < probes.size(); ++i)
        {
            // The probe lives for one turn of the loop, so the writer has to take its bytes within
            // AddObject and cannot keep a pointer to it.
            PersistentProbe probe(&GetNivexDefaultAllocator(), kCreateObjectDefault);
            probe.value = probes[i].value;
            // A placeholder ID that the writer maps to the stored reference.
            int placeholder = 1000001 + 2 * int(i);
            // The mapping has to exist before AddObject writes the probe. Placeholders are odd
            // (1000001, 1000003, ...), so two probes of one file never share one.
            if (probes[i].referencePathID != 0)
            {
                probe.reference.SetInstanceID(placeholder);
                writer.MapReference(placeholder, probes[i].referenceFileID, probes[i].referencePathID);
            }
            EXPECT_TRUE(writer.AddObject(probes[i].localID, probe));
        }
        std::string path = PathOf(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        return path;
    }

    // Dereferencing may read the object from its file, so this both loads and looks up. The result
    // is null when there is no object or it is not a probe.
    static PersistentProbe* Probe(int instanceID)
    {
        return dynamic_pptr_cast<PersistentProbe>(PPtr<Object>::FromInstanceID(instanceID).Dereference());
    }

    // Looks only in the live map and never triggers a read, which lets a test tell a loaded object
    // from one that could be loaded.
    static PersistentProbe* LoadedProbe(int instanceID)
    {
        return dynamic_pptr_cast<PersistentProbe>(InstanceIDToObjectIfLoaded(instanceID));
    }

    PathNamePersistentManager* m_Manager = nullptr;
    std::string m_Folder;
    int m_SavedRuntimeCounter = 0;
};
} // namespace

TEST_F(PersistentManagerTest, InstallsItselfAsTheProviderWhileItLives)
{
    EXPECT_EQ(m_Manager, PersistentManagerInstance());
    EXPECT_EQ(m_Manager, GetPersistentObjectProvider());
    // Both global accessors have to be cleared by the destructor, or they would point at freed
    // memory.
    delete m_Manager;
    EXPECT_EQ(nullptr, PersistentManagerInstance());
    EXPECT_EQ(nullptr, GetPersistentObjectProvider());
    // TearDown deletes m_Manager, so a new one has to take the place of the one deleted here.
    m_Manager = new PathNamePersistentManager(2);
    EXPECT_EQ(m_Manager, GetPersistentObjectProvider());
}

TEST_F(PersistentManagerTest, PathsDifferingInLetterCaseAreOneFile)
{
    std::string path = WriteProbeFile("level0", {{1, 11, 0, 0}});
    std::string otherCase = m_Folder + "/Level0";

    // With false as the second argument the lookup only asks: an unknown path gives -1 and leaves
    // no stream entry behind.
    EXPECT_EQ(-1, m_Manager->FileIndexForPath(path, false));
    EXPECT_EQ(0u, m_Manager->GetStreamCount());

    int index = m_Manager->FileIndexForPath(path, true);
    EXPECT_EQ(0, index);
    EXPECT_EQ(index, m_Manager->FileIndexForPath(otherCase, true));
    EXPECT_EQ(index, m_Manager->FileIndexForPath(ToLowerString(otherCase), false));
    // The spelling used first is the one kept, and later lookups in other letter cases do not
    // change it.
    EXPECT_EQ(path, m_Manager->PathForFileIndex(index));
    EXPECT_EQ(1u, m_Manager->GetStreamCount());
    // No such file was written. An index stands for a path, not for a file that exists.
    EXPECT_EQ(1, m_Manager->FileIndexForPath(PathOf("level1"), true));
    EXPECT_EQ(2u, m_Manager->GetStreamCount());

    // Same path, different GUIDs: one file.
    SerializedExternalRef a, b;
    a.pathName = otherCase;
    b.pathName = path;
    b.guid[0] = 0xDEADBEEF;
    b.type = 3;
    // Both references are found by path alone. The GUID and type of the second play no part, so it
    // cannot become a second entry for the same file.
    EXPECT_EQ(index, m_Manager->FileIndexForReference(a, false));
    EXPECT_EQ(index, m_Manager->FileIndexForReference(b, false));

    int id = m_Manager->InstanceIDForPathAndLocalID(otherCase, 1);
    EXPECT_EQ(id, m_Manager->InstanceIDForPathAndLocalID(path, 1));
    PersistentProbe* probe = Probe(id);
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ(11, probe->value);
    EXPECT_EQ(path, m_Manager->PathForInstanceID(id));

    // The reference is built from the path only: type 0 and four zero GUID words, whatever the
    // reference looked up earlier carried.
    SerializedExternalRef back = m_Manager->ReferenceForFileIndex(index);
    EXPECT_EQ(path, back.pathName);
    EXPECT_EQ(0, back.type);
    EXPECT_EQ(0u, back.guid[0] | back.guid[1] | back.guid[2] | back.guid[3]);
}

TEST_F(PersistentManagerTest, PathRemapsMatchInAnyLetterCase)
{
    std::string real = WriteProbeFile("nivex default resources", {{3, 33, 0, 0}});
    m_Manager->AddPathRemap("library/nivex default resources", real);
    m_Manager->AddPathRemap("Library/Nivex Default Resources", PathOf("elsewhere")); // kept: first wins
    EXPECT_EQ(real, m_Manager->RemapPath("Library/nivex default resources"));
    // A path without a remap comes back as it went in.
    EXPECT_EQ(PathOf("plain"), m_Manager->RemapPath(PathOf("plain")));

    // The ID is asked for under the short name, while the object is read from the real file in the
    // scratch folder.
    int id = m_Manager->InstanceIDForPathAndLocalID("Library/nivex default resources", 3);
    PersistentProbe* probe = Probe(id);
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ(33, probe->value);
    // The built-in resources come out with every hide flag set.
    EXPECT_EQ(int(Object::kHideFlagsAll), probe->GetHideFlags());

    // The entry is matched in any letter case here too. From then on the path is resolved the
    // ordinary way and the earlier target is no longer used.
    m_Manager->AddPathRemap("LIBRARY/nivex default resources", "");
    EXPECT_EQ(ResolvePath("library/nivex default resources"),
              m_Manager->RemapPath("library/nivex default resources"));
}

TEST_F(PersistentManagerTest, UnknownIDsAndNullReferencesResolveToNothing)
{
    LogCapture log;
    std::string path = WriteProbeFile("level0", {{1, 1, 0, 0}});
    // 1000 was never handed out. Each way of asking has to give null, false or an empty path, and
    // the log check further down requires that none of them prints a line.
    EXPECT_EQ(nullptr, m_Manager->LoadObjectIfNeeded(1000));
    EXPECT_EQ(nullptr, m_Manager->LoadObjectByInstanceID(1000));
    EXPECT_EQ(nullptr, PPtr<Object>::FromInstanceID(1000).Dereference());
    EXPECT_FALSE(m_Manager->IsObjectAvailable(1000));
    EXPECT_EQ(std::string(), m_Manager->PathForInstanceID(1000));

    // A missing file is no error: its objects are simply null.
    int missing = m_Manager->InstanceIDForPathAndLocalID(PathOf("missing"), 1);
    EXPECT_EQ(nullptr, PPtr<Object>::FromInstanceID(missing).Dereference());
    // -1 says that no class could be found, so it cannot be mistaken for a real class ID.
    EXPECT_EQ(-1, m_Manager->ClassIDForPathAndLocalID(PathOf("missing"), 1));
    EXPECT_TRUE(log.Entries().empty());

    // A stored local ID without an object.
    EXPECT_EQ(nullptr, Probe(m_Manager->InstanceIDForPathAndLocalID(path, 9)));
    EXPECT_EQ(PersistentProbe::kClassID, m_Manager->ClassIDForPathAndLocalID(path, 1));

    // Without an active file nothing is mapped.
    int unmapped = -1;
    // The output starts at -1 to show that it is set to 0 even when the call fails, so a caller
    // that ignores the result gets a null reference.
    EXPECT_FALSE(m_Manager->FileLocalReferenceToInstanceID({0, 1}, unmapped));
    EXPECT_EQ(0, unmapped);

    // The active file is state held by the manager, so the lock is kept from the push to the pop.
    // The file is open by now because its class ID was read above.
    m_Manager->Lock();
    int fileIndex = m_Manager->FileIndexForPath(path, false);
    ASSERT_NE(nullptr, m_Manager->GetStream(fileIndex).serializedFile);
    m_Manager->PushActiveFile(fileIndex);
    // A path ID of 0 is a null reference whatever the file ID says, even for 7 and -1, which name
    // no file here. The call still succeeds.
    for (int fileID : {0, 1, 7, -1})
    {
        int id = -1;
        EXPECT_TRUE(m_Manager->FileLocalReferenceToInstanceID({fileID, 0}, id));
        EXPECT_EQ(0, id) << "file ID " << fileID;
    }
    // An unknown file ID is a null reference too.
    EXPECT_EQ(0, m_Manager->InstanceIDForLocalReference({5, 1}));
    // File ID 0 stands for the active file, so the result has to equal the ID obtained through its
    // path.
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID(path, 1), m_Manager->InstanceIDForLocalReference({0, 1}));
    m_Manager->PopActiveFile();
    m_Manager->Unlock();
}

TEST_F(PersistentManagerTest, InstanceIDsFollowTheRemapperRules)
{
    std::string shared = WriteProbeFile("sharedassets0.assets", {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}});
    std::string level = WriteProbeFile("level0", {{1, 10, 0, 2}, {2, 20, 0, 0}, {5, 50, 1, 3}}, {shared});

    // New IDs go up in steps of two from the highest one, starting at 2. Asking again for the same
    // object returns the ID it already has.
    EXPECT_EQ(2, m_Manager->InstanceIDForPathAndLocalID(shared, 1));
    EXPECT_EQ(4, m_Manager->InstanceIDForPathAndLocalID(shared, 2));
    EXPECT_EQ(2, m_Manager->InstanceIDForPathAndLocalID(shared, 1));

    // A scene file takes one block after the highest ID (4): 6 + 2 x local ID.
    std::vector<int> ids;
    int32_t locals[] = {1, 2, 5};
    // The last argument asks for scene treatment: IDs from one block and objects that are not tied
    // to their file. With false they would go through the maps and be persistent.
    ASSERT_EQ(0, m_Manager->LoadFileObjects(level, locals, 3, ids, true));
    EXPECT_EQ((std::vector<int>{8, 10, 16}), ids);
    m_Manager->IntegrateThreadLoadedObjects();

    PersistentProbe* first = LoadedProbe(8);
    PersistentProbe* last = LoadedProbe(16);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, last);
    EXPECT_FALSE(first->IsPersistent());
    // Inside the block the reference to local 2 is its block ID; into the
    // shared file it goes through the maps (local 3 is new there: 18).
    EXPECT_EQ(10, first->reference.GetInstanceID());
    // The block reaches 16 for local ID 5, so the next ID handed out through the maps is 18.
    EXPECT_EQ(18, last->reference.GetInstanceID());
    EXPECT_EQ(18, m_Manager->GetHighestInstanceID());
    // Scene objects never map back to their file.
    EXPECT_EQ(std::string(), m_Manager->PathForInstanceID(8));
    EXPECT_EQ(shared, m_Manager->PathForInstanceID(18));

    // The counter may already be below -10000 from earlier work. It is compared with its old value
    // too, since it may only move down.
    int counterBefore = GetRuntimeInstanceIDCounter();
    m_Manager->RaiseHighestInstanceID();
    // The highest ID jumps from 18 to 10000, and the next new object gets 10002.
    EXPECT_EQ(10000, m_Manager->GetHighestInstanceID());
    EXPECT_EQ(10002, m_Manager->InstanceIDForPathAndLocalID(PathOf("level1"), 1));
    EXPECT_LE(GetRuntimeInstanceIDCounter(), -10000);
    EXPECT_LE(GetRuntimeInstanceIDCounter(), counterBefore);

    // Already far below: the run-time counter is left alone.
    SetRuntimeInstanceIDCounterForTests(-20000);
    // A second call changes nothing: 10002 is already above 10000 and stays as it is.
    m_Manager->RaiseHighestInstanceID();
    EXPECT_EQ(-20000, GetRuntimeInstanceIDCounter());
    EXPECT_EQ(10002, m_Manager->GetHighestInstanceID());
}

TEST_F(PersistentManagerTest, ASceneFileObjectOutsideItsBlockIsReadOnlyOnce)
{
    // A damaged scene file's negative local ID takes an ID through the maps,
    // which a second load of the file finds live: that object is not read
    // again, while the objects of the new block are.
    std::string level = WriteProbeFile("level0", {{-1, 10, 0, 0}, {1, 20, 0, 0}});
    int32_t locals[] = {-1, 1};
    std::vector<int> first, second;
    ASSERT_EQ(0, m_Manager->LoadFileObjects(level, locals, 2, first, true));
    m_Manager->IntegrateThreadLoadedObjects();
    // Entries of the result line up with the requested local IDs, so first[0] belongs to -1 and
    // first[1] to 1.
    PersistentProbe* outside = LoadedProbe(first[0]);
    ASSERT_NE(nullptr, outside);
    ASSERT_NE(nullptr, LoadedProbe(first[1]));

    std::vector<Object*> read;
    // The extra list receives the objects read by this call, in the order of the request, with
    // null where an object was already live.
    ASSERT_EQ(0, m_Manager->LoadFileObjects(level, locals, 2, second, true, &read));
    EXPECT_EQ(first[0], second[0]);
    // Each scene load takes a new block, so local ID 1 gets a new instance ID and is read a second
    // time, while -1 keeps the ID the maps gave it.
    EXPECT_NE(first[1], second[1]);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(nullptr, read[0]);
    ASSERT_NE(nullptr, read[1]);
    m_Manager->IntegrateThreadLoadedObjects();
    EXPECT_EQ(outside, LoadedProbe(second[0]));
    // Integration has to enter the very object that was read, not a copy of it.
    EXPECT_EQ(read[1], LoadedProbe(second[1]));
    EXPECT_EQ(20, LoadedProbe(second[1])->value);
}

TEST_F(PersistentManagerTest, MainThreadLoadsOnDemandAndResolvesReferencesAcrossFiles)
{
    std::string shared = WriteProbeFile("sharedassets0.assets", {{4, 40, 0, 0}});
    // Object 2 points at object 1 of the same file, and object 1 at object 4 of the shared file,
    // so following the references crosses both kinds.
    std::string level = WriteProbeFile("level0", {{1, 10, 1, 4}, {2, 20, 0, 1}}, {shared});

    int id = m_Manager->InstanceIDForPathAndLocalID(level, 2);
    PersistentProbe* second = Probe(id);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(20, second->value);
    EXPECT_TRUE(second->IsPersistent());
    // A single entry: on-demand reading wakes the object once, with the mode for reading from disk
    // and not the threaded one.
    EXPECT_EQ(std::vector<int>{int(kDidLoadFromDisk)}, second->awakeModes);
    EXPECT_EQ(second, InstanceIDToObjectIfLoaded(id));

    // Object 1 has not been loaded so far. Following the reference is what reads it, and the next
    // step does the same in the other file.
    PersistentProbe* first = dynamic_pptr_cast<PersistentProbe>(second->reference.Dereference());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(10, first->value);
    PersistentProbe* external = dynamic_pptr_cast<PersistentProbe>(first->reference.Dereference());
    ASSERT_NE(nullptr, external);
    EXPECT_EQ(40, external->value);
    EXPECT_EQ(shared, m_Manager->PathForInstanceID(external->GetInstanceID()));

    std::set<int> loaded;
    // Only loaded objects that belong to the given path are collected, so the one from the shared
    // file is left out.
    m_Manager->CollectInstanceIDsOfFile(level, loaded);
    EXPECT_EQ((std::set<int>{id, first->GetInstanceID()}), loaded);

    // Writing back maps the IDs to this file's local references.
    m_Manager->Lock();
    // Local references are relative to the active file: the same object would have file ID 0 in
    // its own file and another number elsewhere.
    m_Manager->PushActiveFile(m_Manager->FileIndexForPath(level, false));
    FileLocalReference own = m_Manager->LocalReferenceForInstanceID(first->GetInstanceID());
    FileLocalReference toShared = m_Manager->LocalReferenceForInstanceID(external->GetInstanceID());
    // The level file has no external entry for this path yet. Asking for the local reference adds
    // one after the shared file, which is why file ID 2 comes out.
    int elsewhere = m_Manager->InstanceIDForPathAndLocalID(PathOf("level1"), 6);
    FileLocalReference added = m_Manager->LocalReferenceForInstanceID(elsewhere);
    // -12 belongs to no stored object, so it is written as the null reference 0, 0.
    FileLocalReference none = m_Manager->LocalReferenceForInstanceID(-12);
    m_Manager->PopActiveFile();
    m_Manager->Unlock();
    EXPECT_EQ(0, own.fileID);
    EXPECT_EQ(1, own.pathID);
    EXPECT_EQ(1, toShared.fileID);
    EXPECT_EQ(4, toShared.pathID);
    EXPECT_EQ(2, added.fileID);
    EXPECT_EQ(6, added.pathID);
    EXPECT_EQ(0, none.fileID);
    EXPECT_EQ(0, none.pathID);
}

TEST_F(PersistentManagerTest, UnusedStreamsCloseAndReopenOnTheNextReference)
{
    std::string level = WriteProbeFile("level0", {{1, 10, 0, 0}, {2, 20, 0, 0}});
    std::string bundle = WriteProbeFile("bundle", {{1, 5, 0, 0}});
    int firstID = m_Manager->InstanceIDForPathAndLocalID(level, 1);
    // The second ID is taken before the file closes, so resolving it later has to go from the ID
    // back to the path and open the file anew.
    int secondID = m_Manager->InstanceIDForPathAndLocalID(level, 2);
    ASSERT_NE(nullptr, Probe(firstID));
    // Opens the bundle file under a name of its own. From then on the manager knows it by that
    // name, not by where it lies on disk.
    ASSERT_TRUE(m_Manager->OpenStreamFromFile("bundle-path", bundle));
    EXPECT_TRUE(m_Manager->IsStreamLoaded("bundle-path"));
    EXPECT_EQ(2, m_Manager->GetOpenFileCount());

    // The gate and the binding are reset before stdout is captured, so the console line ends up in
    // the captured text.
    SetConsoleGate(nullptr);
    ResetConsoleBindingForTests();
    testing::internal::CaptureStdout();
    m_Manager->UnloadUnusedStreams();
    std::string printed = testing::internal::GetCapturedStdout();
    // Of the two open files only the level closes. The stream opened explicitly stays, which
    // leaves the count of loaded files at 1.
    EXPECT_NE(std::string::npos,
              printed.find("Unloading 1 Unused Serialized files (Serialized files now loaded: 1 / Dirty serialized "
                           "files: 0)\n"));
    EXPECT_FALSE(m_Manager->IsFileOpen(level));
    EXPECT_TRUE(m_Manager->IsFileOpen("bundle-path"));

    // A reference into the closed file opens it again.
    PersistentProbe* second = Probe(secondID);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(20, second->value);
    EXPECT_TRUE(m_Manager->IsFileOpen(level));

    // An unloaded object keeps its ID and is read again under it.
    DeleteObjectLocked(InstanceIDToObjectIfLoaded(firstID));
    // The file is closed as well, so the next lookup has to reopen it and read the object again.
    // Deleting with DeleteObjectLocked leaves the ID mapped, unlike DeleteObject in the
    // availability test.
    m_Manager->UnloadUnusedStreams();
    PersistentProbe* again = Probe(firstID);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(10, again->value);

    m_Manager->CloseStream("bundle-path");
    EXPECT_FALSE(m_Manager->IsStreamLoaded("bundle-path"));
    EXPECT_FALSE(m_Manager->IsFileOpen("bundle-path"));
}

TEST_F(PersistentManagerTest, ExplicitStreamsFromMemoryStayOpen)
{
    std::string path = WriteProbeFile("inmemory", {{1, 77, 0, 0}});
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(bytes, path));
    // Two leading bytes before the file, as inside a decompressed bundle.
    std::vector<uint8_t> block(102400, 0);
    // The test hands over a single block, so the file with its two leading bytes has to fit into
    // it.
    ASSERT_LT(bytes.size() + 2, block.size());
    std::copy(bytes.begin(), bytes.end(), block.begin() + 2);
    uint8_t* blocks[] = {block.data()};

    // Start and end are offsets into the blocks. A file of 300 bytes would lie from 2 to 302, so
    // the end has to include the two leading bytes.
    ASSERT_TRUE(m_Manager->OpenStreamFromMemory("archive:/CAB-1", blocks, 2, bytes.size() + 2));
    m_Manager->UnloadUnusedStreams();
    EXPECT_TRUE(m_Manager->IsFileOpen("archive:/cab-1"));
    PersistentProbe* probe = Probe(m_Manager->InstanceIDForPathAndLocalID("archive:/CAB-1", 1));
    ASSERT_NE(nullptr, probe);
    EXPECT_EQ(77, probe->value);

    LogCapture log;
    // Opening a path that is already loaded fails and logs. It also leaves the path without an
    // open file, so the earlier stream is not kept.
    EXPECT_FALSE(m_Manager->OpenStreamFromMemory("archive:/CAB-1", nullptr, 0, 0));
    EXPECT_TRUE(log.Contains("Tryng to load a stream which is already loaded."));
    EXPECT_FALSE(m_Manager->IsFileOpen("archive:/CAB-1"));
}

TEST_F(PersistentManagerTest, AvailabilityDetachingAndRereading)
{
    LogCapture log;
    SerializedFileWriter writer;
    PersistentProbe stored(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    stored.value = 5;
    ASSERT_TRUE(writer.AddObject(1, stored));
    ASSERT_TRUE(writer.AddObject(2, stored));
    writer.AddRawObject(3, 156, {}); // no class registered under 156
    // The last argument stores the object as destroyed, which makes it unavailable although its
    // class is registered.
    writer.AddRawObject(4, PersistentProbe::kClassID, {}, true);
    std::string path = PathOf("assets");
    ASSERT_TRUE(writer.WriteToFile(path));

    // Index 0 is unused so that the local IDs 1 to 4 can serve as indices directly.
    int ids[5];
    for (int local = 1; local <= 4; ++local)
        ids[local] = m_Manager->InstanceIDForPathAndLocalID(path, local);
    EXPECT_TRUE(m_Manager->IsObjectAvailable(ids[1]));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(ids[3]));
    EXPECT_FALSE(m_Manager->IsObjectAvailable(ids[4]));

    PersistentProbe* probe = Probe(ids[1]);
    ASSERT_NE(nullptr, probe);
    probe->value = 99;
    // The value changed in memory is replaced by the stored 5. The object stays the same and is
    // woken a second time, which adds the second mode.
    EXPECT_TRUE(m_Manager->RereadObjectFromFile(*probe));
    EXPECT_EQ(5, probe->value);
    EXPECT_EQ((std::vector<int>{int(kDidLoadFromDisk), int(kDidLoadFromDisk)}), probe->awakeModes);

    // Deleting a persistent object marks it destroyed in its file and forgets its ID.
    DeleteObject(probe);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(ids[1]));
    EXPECT_EQ(std::string(), m_Manager->PathForInstanceID(ids[1]));
    // The path and local ID get a new instance ID because the old one was forgotten. The mark lies
    // on the entry in the file, so the new ID finds nothing either.
    int fresh = m_Manager->InstanceIDForPathAndLocalID(path, 1);
    EXPECT_NE(ids[1], fresh);
    EXPECT_FALSE(m_Manager->IsObjectAvailable(fresh));
    EXPECT_EQ(nullptr, Probe(fresh));

    // Detaching without marking keeps the file entry.
    PersistentProbe* other = Probe(ids[2]);
    ASSERT_NE(nullptr, other);
    // The object stays alive but no longer belongs to a file. With false its stored entry is not
    // marked, so the same local ID can be loaded again under another ID.
    m_Manager->DetachObjectFromFile(ids[2], false);
    EXPECT_FALSE(other->IsPersistent());
    EXPECT_TRUE(m_Manager->IsObjectAvailable(m_Manager->InstanceIDForPathAndLocalID(path, 2)));

    log.Clear();
    EXPECT_FALSE(m_Manager->RereadObjectFromFile(*other));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));
    // Two failures with two messages: the detached object has no place on disk at all, while this
    // ID has a path but no file behind it.
    int gone = m_Manager->InstanceIDForPathAndLocalID(PathOf("vanished"), 1);
    PersistentProbe orphan(&GetNivexDefaultAllocator(), kCreateObjectDefault);
    orphan.SetInstanceID(gone);
    EXPECT_FALSE(m_Manager->RereadObjectFromFile(orphan));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
    // The borrowed ID is given back before the object on the stack is destroyed, so it does not go
    // away under an ID the manager knows.
    orphan.SetInstanceID(0);
}

TEST_F(PersistentManagerTest, LoadFileObjectsSkipsObjectsAlreadyInMemory)
{
    std::string path = WriteProbeFile("sharedassets0.assets", {{1, 1, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}});
    std::vector<int> ids;
    // A null list with count -1 asks for all objects of the file. A file that cannot be opened
    // gives 1 and no IDs.
    EXPECT_EQ(1, m_Manager->LoadFileObjects(PathOf("missing"), nullptr, -1, ids, false));
    EXPECT_TRUE(ids.empty());

    int first = m_Manager->InstanceIDForPathAndLocalID(path, 1);
    PersistentProbe* live = Probe(first);
    ASSERT_NE(nullptr, live);

    ASSERT_EQ(0, m_Manager->LoadFileObjects(path, nullptr, -1, ids, false));
    ASSERT_EQ(3u, ids.size());
    // 0 marks an object that was not read because it is live already. The list keeps its place, so
    // positions still match the objects of the file.
    EXPECT_EQ(0, ids[0]);
    EXPECT_TRUE(m_Manager->HasThreadLoadedObjects());
    // An object waiting in the queue counts as available although it is not yet in the live map.
    EXPECT_TRUE(m_Manager->IsObjectAvailable(ids[1]));
    // Queued objects are not read again.
    ASSERT_EQ(0, m_Manager->LoadFileObjects(path, nullptr, -1, ids, false));
    // The list is filled anew by each call and not appended to. All three are now live or queued,
    // so there is nothing left to read.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), ids);

    m_Manager->IntegrateThreadLoadedObjects();
    EXPECT_FALSE(m_Manager->HasThreadLoadedObjects());
    EXPECT_EQ(live, InstanceIDToObjectIfLoaded(first));
    // Integrating the batch must not wake the object that was loaded before it, so its one entry
    // stays.
    EXPECT_EQ(std::vector<int>{int(kDidLoadFromDisk)}, live->awakeModes);
    std::vector<Object*> probes;
    EXPECT_EQ(3u, Object::FindObjectsOfClassID(PersistentProbe::kClassID, &probes));
}

TEST_F(PersistentManagerTest, IntegrationEntersTheMapAndActivatesInIDOrder)
{
    // Objects 1 and 3 point at each other and 2 stands alone. Whichever of the pair is read first
    // refers to one that comes later.
    std::string path = WriteProbeFile("level0", {{1, 1, 0, 3}, {2, 2, 0, 0}, {3, 3, 0, 1}});
    std::vector<int> ids;
    int result = -1;
    RunOnLoadingThread([&] { result = m_Manager->LoadFileObjects(path, nullptr, -1, ids, false); });
    ASSERT_EQ(0, result);
    ASSERT_EQ(3u, ids.size());

    // Read but not integrated: not in the map, yet resolvable from the queue.
    for (int id : ids)
        EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(id));
    // The main thread asking for one object integrates that one alone.
    PersistentProbe* middle = Probe(ids[1]);
    // The other two have to stay in the queue. The mode is the threaded one because the object was
    // already read and only needed to be integrated.
    ASSERT_NE(nullptr, middle);
    EXPECT_EQ(std::vector<int>{int(kDidLoadThreaded)}, middle->awakeModes);
    EXPECT_EQ(nullptr, InstanceIDToObjectIfLoaded(ids[0]));

    m_Manager->IntegrateThreadLoadedObjects();
    PersistentProbe* first = LoadedProbe(ids[0]);
    PersistentProbe* third = LoadedProbe(ids[2]);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, third);
    // ThreadAwake saw the right neighbours while neither of them was in the live map, so the
    // lookup has to have found the queued objects.
    EXPECT_EQ(third, first->referenceSeenInThreadAwake);
    EXPECT_EQ(first, third->referenceSeenInThreadAwake);
    EXPECT_EQ(std::vector<int>{int(kDidLoadThreaded)}, first->awakeModes);
    // 1 has the lower ID and so is woken before 3.
    EXPECT_LT(first->awakeOrder, third->awakeOrder);
    EXPECT_TRUE(first->IsPersistent());
}

TEST_F(PersistentManagerTest, BudgetedIntegrationWaitsForTheLoadingThread)
{
    // With integration not allowed nothing happens.
    std::string path = WriteProbeFile("level0", {{1, 1, 0, 0}});
    std::vector<int> ids;
    ASSERT_EQ(0, m_Manager->LoadFileObjects(path, nullptr, -1, ids, false));
    // A full second would be ample for one object, so the queue stays filled because no loading
    // thread is waiting for integration, not for want of time.
    m_Manager->IntegrateWithTimeBudget(1.0f);
    EXPECT_TRUE(m_Manager->HasThreadLoadedObjects());
    m_Manager->IntegrateThreadLoadedObjects();
    // With the queue empty the wait returns after one check.
    m_Manager->WaitUntilIntegrated();
    EXPECT_FALSE(m_Manager->HasThreadLoadedObjects());
}

namespace
{
struct LoadingThreadJob
{
    PersistentManager* manager;
    std::string sharedPath;
    std::string levelPath;
    std::vector<int> preloadIDs;
    std::vector<int> sharedIDs;
    std::vector<int> levelIDs;
    // Read by the main thread while the loading thread runs, hence atomic. The ID lists are plain
    // vectors and are read only after the join.
    std::atomic<bool> done{false};
};

void* RunLoadingThread(void* userData)
{
    LoadingThreadJob& job = *static_cast<LoadingThreadJob*>(userData);
    // The listed objects are queued first, so the load of the whole shared file that follows skips
    // them and reports 0 in their places.
    job.manager->LoadObjectsThreaded(job.preloadIDs.data(), int(job.preloadIDs.size()));
    job.manager->LoadFileObjects(job.sharedPath, nullptr, -1, job.sharedIDs, false);
    // Lets the main thread integrate and returns when the queue is empty. The shared objects are
    // then live before the level that refers to them is read.
    job.manager->WaitUntilIntegrated();
    job.manager->LoadFileObjects(job.levelPath, nullptr, -1, job.levelIDs, true);
    job.manager->WaitUntilIntegrated();
    // Set only after the last wait. If it came earlier, the main thread could leave its loop with
    // objects still queued and the wait would never end.
    job.done = true;
    return nullptr;
}
} // namespace

TEST_F(PersistentManagerTest, LoadingThreadBatchIntegratesOnTheMainThread)
{
    // Shared objects reference each other in a ring; level objects reference
    // shared ones and each other.
    const int kShared = 60;
    const int kLevel = 40;
    std::vector<StoredProbe> shared, level;
    // Object i points at i % 60 + 1, so 1 points at 2 and 60 back at 1.
    for (int i = 1; i <= kShared; ++i)
        shared.push_back({i, 100 + i, 0, i % kShared + 1});
    // Odd objects point at the object of the same number in the shared file, even ones at the next
    // of their own: 1 at shared 1, 2 at 3, 40 at 1. The level has fewer objects than the shared
    // file, so each target exists.
    for (int i = 1; i <= kLevel; ++i)
        level.push_back({i, 200 + i, (i % 2) ? 1 : 0, (i % 2) ? i : i % kLevel + 1});
    std::string sharedPath = WriteProbeFile("sharedassets0.assets", shared);
    std::string levelPath = WriteProbeFile("level0", level, {sharedPath});

    LoadingThreadJob job;
    job.manager = m_Manager;
    job.sharedPath = sharedPath;
    job.levelPath = levelPath;
    // The IDs are handed out here, before the thread starts, and the thread only reads the list.
    for (int i = 1; i <= 5; ++i)
        job.preloadIDs.push_back(m_Manager->InstanceIDForPathAndLocalID(sharedPath, i));

    Thread thread;
    thread.Start(&RunLoadingThread, &job);
    // The main thread's frame: integrate within a budget until the loading
    // thread is through, touching the map and the manager all the while.
    while (!job.done)
    {
        // Two milliseconds may not be enough for the whole queue, so a batch can take several
        // turns. The availability query in between uses the manager while the other thread is
        // reading.
        m_Manager->IntegrateWithTimeBudget(0.002f);
        m_Manager->IsObjectAvailable(job.preloadIDs[0]);
        Thread::SleepSeconds(0.001);
    }
    thread.Join(false);
    EXPECT_FALSE(m_Manager->HasThreadLoadedObjects());

    ASSERT_EQ(size_t(kShared), job.sharedIDs.size());
    ASSERT_EQ(size_t(kLevel), job.levelIDs.size());
    // The first five were queued by the preload list already.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, job.sharedIDs[size_t(i)]);

    // Collects the objects of both files. An insert that fails would mean that two IDs lead to one
    // object.
    std::set<Object*> seen;
    for (int local = 1; local <= kShared; ++local)
    {
        int id = m_Manager->InstanceIDForPathAndLocalID(sharedPath, local);
        PersistentProbe* probe = LoadedProbe(id);
        ASSERT_NE(nullptr, probe) << "shared local " << local;
        EXPECT_EQ(id, probe->GetInstanceID());
        EXPECT_EQ(100 + local, probe->value);
        EXPECT_TRUE(probe->IsPersistent());
        EXPECT_TRUE(probe->threadAwakeOffMainThread);
        EXPECT_TRUE(probe->awakeOnMainThread);
        EXPECT_EQ(std::vector<int>{int(kDidLoadThreaded)}, probe->awakeModes);
        // The ring reference resolved to the neighbour's record during reading
        // when the neighbour was read in the same batch.
        PersistentProbe* next = LoadedProbe(m_Manager->InstanceIDForPathAndLocalID(sharedPath, local % kShared + 1));
        EXPECT_EQ(next, probe->referenceSeenInThreadAwake) << "shared local " << local;
        EXPECT_TRUE(seen.insert(probe).second);
    }
    // Local ID 1 has the block start plus 2, so taking 2 off gives the start. Local ID 40 then has
    // to be the start plus 80.
    int blockStart = job.levelIDs[0] - 2;
    for (int local = 1; local <= kLevel; ++local)
    {
        int id = job.levelIDs[size_t(local - 1)];
        EXPECT_EQ(blockStart + 2 * local, id);
        PersistentProbe* probe = LoadedProbe(id);
        ASSERT_NE(nullptr, probe) << "level local " << local;
        EXPECT_EQ(200 + local, probe->value);
        EXPECT_FALSE(probe->IsPersistent());
        EXPECT_TRUE(probe->awakeOnMainThread);
        // Odd objects refer to shared ones integrated earlier, even ones to objects of their own
        // batch. Both kinds have to be found while the level is being read.
        ASSERT_NE(nullptr, probe->referenceSeenInThreadAwake) << "level local " << local;
        EXPECT_EQ(probe->reference.GetInstanceID(), probe->referenceSeenInThreadAwake->GetInstanceID());
        EXPECT_TRUE(seen.insert(probe).second);
    }
    std::vector<Object*> probes;
    // 60 and 40 make 100 probes. More would mean that an object was read twice.
    EXPECT_EQ(size_t(kShared + kLevel), Object::FindObjectsOfClassID(PersistentProbe::kClassID, &probes));
}

TEST_F(PersistentManagerTest, ABatchEntersTheInstanceIDMapAllAtOnce)
{
    std::vector<StoredProbe> stored;
    // A large batch makes integration take long enough for the other thread to look while it runs.
    for (int32_t local = 1; local <= 2000; ++local)
        stored.push_back({local, local, 0, 0});
    std::string path = WriteProbeFile("level0", stored);
    std::vector<int> ids;
    RunOnLoadingThread([&] { m_Manager->LoadFileObjects(path, nullptr, -1, ids, false); });
    ASSERT_EQ(stored.size(), ids.size());

    // Another thread counts, under the map's lock, how many of the batch it
    // sees: none or all of them, never a part.
    std::atomic<bool> stop(false);
    // Only the observer writes to this list, and it is read after the join, so it needs no lock of
    // its own.
    std::vector<size_t> partialCounts;
    std::thread observer([&] {
        while (!stop.load())
        {
            // The lock is held for the whole count. Taken for each lookup alone, it would let
            // integration finish in between and make a complete batch look partial.
            ObjectIDMapLock lock;
            size_t visible = 0;
            for (int id : ids)
                visible += InstanceIDToObjectIfLoaded(id) != nullptr ? 1 : 0;
            if (visible != 0 && visible != ids.size())
                partialCounts.push_back(visible);
        }
    });
    m_Manager->IntegrateThreadLoadedObjects();
    // Stopped only after integration has returned, so the observer keeps looking during all of it.
    stop.store(true);
    observer.join();
    // The text behind the check is evaluated only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(partialCounts.empty()) << partialCounts.size() << " looks saw part of the batch, first "
                                       << partialCounts.front();
    for (int id : ids)
        EXPECT_NE(nullptr, InstanceIDToObjectIfLoaded(id));
}

// An object read off its bytes makes its file damaged, named in one line
// however many of its objects read so and whichever read meets it first;
// under a caller that says it in a line of its own (the level loader, the
// start-up), in none, and in none after it.
TEST_F(PersistentManagerTest, ADamagedFileIsNamedOnceByWhoeverMeetsItFirst)
{
    // Two probes cut inside their reference.
    const auto writeCut = [&](const std::string& name) {
        SerializedFileWriter writer;
        // Six bytes cover the four-byte value but not the whole reference, so the read runs past
        // the stored size of either object.
        for (int32_t localID : {1, 2})
            writer.AddRawObject(localID, int16_t(PersistentProbe::kClassID), std::vector<uint8_t>(6, 0));
        EXPECT_TRUE(writer.WriteToFile(PathOf(name)));
        return PathOf(name);
    };
    const std::string said = writeCut("level1"), claimed = writeCut("level2");
    {
        LogCapture log;
        // Both objects still come out as live probes. The damage is reported, but it does not turn
        // the reference into null.
        for (int32_t localID : {1, 2})
            EXPECT_NE(nullptr, Probe(m_Manager->InstanceIDForPathAndLocalID(said, localID)));
        // Object 1 is read first, so the one line names it, and object 2 adds none.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "The game file '" + said +
                                                 "' is damaged: its object 1 does not read: its read does not end at "
                                                 "its byte size; reinstall the game data.");
    }
    {
        LogCapture log;
        // As a level is read: on the loading thread, the caller's claim on it.
        RunOnLoadingThread([&] {
            // The claim has to exist on the thread that reads and last for the whole call, so it
            // is declared before the load and ends with the work.
            ReadDamageSaidByCaller caller(claimed);
            std::vector<int> ids;
            // Only object 1 is read under the claim. Object 2 is left for the main thread, where
            // no claim is in force.
            const int32_t first = 1;
            EXPECT_EQ(m_Manager->LoadFileObjects(claimed, &first, 1, ids, false), 0);
        });
        m_Manager->IntegrateThreadLoadedObjects();
        // The file already counts as reported, so this later read of a damaged object stays silent
        // too.
        EXPECT_NE(nullptr, Probe(m_Manager->InstanceIDForPathAndLocalID(claimed, 2)));
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
        int32_t localID = 0;
        std::string check;
        // Saying nothing does not mean forgetting: the file still records its first damaged
        // object, so a caller can fetch the details for its own line.
        ASSERT_TRUE(m_Manager->SerializedFileForPath(claimed)->FindReadDamage(localID, check));
        EXPECT_EQ(localID, 1);
    }
}
