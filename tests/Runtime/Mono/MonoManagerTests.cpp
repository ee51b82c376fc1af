/*
 * Checks the script manager against a real managed runtime: start-up output, assembly loading, the
 * mapping between engine and managed classes, record layout checks, method calls, stack trace
 * parsing and serialization. The tests share the one manager that EnsureManagedRuntime starts, and
 * read the output and log it kept from start-up. Tests that make a second manager delete it and
 * then restore the process-wide tables from the shared one, because later tests rely on them.
 */
#include <gtest/gtest.h>

#include "ManagedRuntimeFixture.h"
#include "Runtime/GUI/GameGUIState.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoObjectBridge.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/File.h"
#include "Support/LogCapture.h"

namespace
{
// Matches a whole line; AnyMentions below accepts the text anywhere within a line.
bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
    {
        if (line == text)
            return true;
    }
    return false;
}

// A temporary manager takes the process's class tables, mouse dispatch hook
// and GUI event layout with it (made, it clears them; loading, it sets its
// own): the runtime's manager sets them again for the tests after.
void RestoreGlobalsOf(MonoManager& primary)
{
    // Call this after the temporary manager has been deleted, as the last step of the test.
    primary.RebuildClassIDTable(primary.GetEngineImage());
    primary.LookUpEngineClasses();
}

bool AnyMentions(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
    {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}
}

TEST(ManagedRuntimeStartup, PrintsItsOneFolderAndCreatesTheRootDomain)
{
    const ManagedRuntimeStartup& startup = EnsureManagedRuntime();
    ASSERT_TRUE(startup.started);
    // Compares the whole output, so one extra printed line, such as a second path, fails the test.
    EXPECT_EQ("Mono path[0] = '" + startup.managedFolder + "'\n", startup.startupOutput);
    EXPECT_STREQ("Nivex Root Domain", mono_domain_get_friendly_name(mono_get_root_domain()));
    EXPECT_TRUE(IsPlatformAssemblyFolder(startup.managedFolder));
}

TEST(ManagedRuntimeStartup, LoadsTheAssemblyListSkippingPlaceholderMissingAndCorrupt)
{
    const ManagedRuntimeStartup& startup = EnsureManagedRuntime();
    ASSERT_NE(nullptr, startup.manager);
    const std::vector<MonoImage*>& images = startup.manager->GetAssemblyImages();
    // A skipped or failed assembly keeps its slot as null, so an image has the same index as its
    // name in m_AssemblyNames: five names give five entries, with the tests' assembly at 2.
    ASSERT_EQ(5u, images.size());
    EXPECT_NE(nullptr, images[0]);
    EXPECT_EQ(nullptr, images[1]);
    EXPECT_NE(nullptr, images[2]);
    EXPECT_EQ(nullptr, images[3]);
    EXPECT_EQ(nullptr, images[4]);

    // Only the corrupt file counts as a failure. It is printed, logged and listed in
    // GetFailedAssemblies, while the placeholder and the missing file leave no trace but their
    // null image.
    EXPECT_NE(std::string::npos, startup.loadOutput.find("Failed loading assembly Managed/Corrupt.dll\n"));
    EXPECT_EQ(std::string::npos, startup.loadOutput.find("Placeholder"));
    EXPECT_EQ(std::string::npos, startup.loadOutput.find("Missing"));
    EXPECT_TRUE(Contains(startup.loadLog, "Loading script assembly \"Managed/Corrupt.dll\" failed!"));
    EXPECT_EQ(std::vector<std::string>{"Managed/Corrupt.dll"}, startup.manager->GetFailedAssemblies());
    EXPECT_FALSE(AnyMentions(startup.loadLog, "Missing.dll"));
    EXPECT_FALSE(AnyMentions(startup.loadLog, "Placeholder.dll"));
    // The real engine assembly has every class the engine looks up.
    EXPECT_FALSE(AnyMentions(startup.loadLog, "couldn't be found"));
    // Its drawing records are laid out as their native twins.
    EXPECT_FALSE(AnyMentions(startup.loadLog, "layouts differ"));
    EXPECT_FALSE(AnyMentions(startup.loadLog, "Managed record"));
}

TEST(ManagedRuntimeStartup, MapsEngineClassesToTheirNearestManagedTwin)
{
    MonoManager& manager = *EnsureManagedRuntime().manager;
    MonoClass* object = manager.GetManagedClassForClassID(0);
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ("Object", mono_class_get_name(object));
    EXPECT_STREQ("Transform", mono_class_get_name(manager.GetManagedClassForClassID(Object::ClassIDForName("Transform"))));
    // No managed twin of its own: represented by its nearest base that has one.
    int monoManager = Object::ClassIDForName("MonoManager");
    EXPECT_STREQ("Object", mono_class_get_name(manager.GetManagedClassForClassID(monoManager)));
    // The global table and the manager's getter must agree, since both answer the same question.
    EXPECT_EQ(gManagedClassByClassID[0], object);

    // The reverse lookup is not one to one: ScriptableObject and MonoBehaviour both give 114, and
    // a class without an engine counterpart gives -1.
    EXPECT_EQ(114, EngineClassIDForManagedClass(manager.GetCommonClasses().scriptableObject));
    EXPECT_EQ(114, EngineClassIDForManagedClass(manager.GetCommonClasses().monoBehaviour));
    EXPECT_EQ(-1, EngineClassIDForManagedClass(manager.GetCommonClasses().systemString));
    // Ordinary managed classes of a game assembly have no engine class.
    MonoClass* script = manager.FindClassInAssembly("CallTarget", "NivexTests", "NivexEngineTests.dll");
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(-1, EngineClassIDForManagedClass(script));
    // The search stays within the named assembly. CallTarget was just found in
    // NivexEngineTests.dll, yet asking for it in Missing.dll, whose image is null, gives null.
    EXPECT_EQ(nullptr, manager.FindClassInAssembly("CallTarget", "NivexTests", "Missing.dll"));
}

TEST(ManagedRuntimeStartup, EngineAssemblyLackingACachedClassLogsItByName)
{
    MonoManager& primary = *EnsureManagedRuntime().manager;
    MonoManager* partial = Object::Produce<MonoManager>();
    // This engine assembly stands in for one that does not fit the native side; it is loaded into
    // a separate manager so the shared one keeps its own images.
    partial->m_AssemblyNames = {"PartialEngine.dll"};
    {
        LogCapture log;
        // Loading and lookup are called directly instead of through Awake, so the capture holds
        // the messages of these two steps. The lookup needs the engine image, hence the assertion
        // between them.
        partial->LoadAssemblies(partial->GetAvailableAssemblies());
        ASSERT_NE(nullptr, partial->GetEngineImage());
        partial->LookUpEngineClasses();
        // A missing class does not stop the lookup: the messages expected below come from the same
        // pass.
        EXPECT_TRUE(log.Contains("Mono Class Camera couldn't be found! This might lead to random crashes later on!"));
        // Optional classes are passed over silently.
        EXPECT_FALSE(log.Contains("Mono Class WWW couldn't be found! This might lead to random crashes later on!"));
        EXPECT_TRUE(log.Contains("Mono Class StackTraceUtility and method PostprocessStacktrace couldn't be found! "
                                 "This might lead to random crashes later on!"));
        // A record with 32-bit references, checked field by field.
        EXPECT_TRUE(log.Contains("Managed record DrawTextureArguments is 60 bytes, its native twin 72: the two "
                                 "layouts differ"));
        // Fields are reported one by one, and only where they differ: texture is not named
        // although the record's size is wrong. The field mat shows the effect of reference width:
        // at 56 with 4 bytes it ends the record at 60, at 64 with 8 bytes it ends at 72.
        EXPECT_FALSE(log.Contains("Managed record DrawTextureArguments has field texture"));
        EXPECT_TRUE(log.Contains("Managed record DrawTextureArguments has field sourceRect at -1, its native twin "
                                 "at 24: the two layouts differ"));
        EXPECT_TRUE(log.Contains("Managed record DrawTextureArguments has field mat at 56, its native twin at 64: "
                                 "the two layouts differ"));
        EXPECT_TRUE(log.Contains("Managed record Internal_DrawMeshTRArguments is missing; its native twin cannot be "
                                 "checked"));
        EXPECT_TRUE(log.Contains("Managed record CombineInstance is 72 bytes, its native twin 80: the two layouts differ"));
        // The four bytes between 4 and 8 are the difference between a 32-bit and a 64-bit
        // reference ahead of this field.
        EXPECT_TRUE(log.Contains("Managed record CombineInstance has field m_SubMeshIndex at 4, its native twin at 8: "
                                 "the two layouts differ"));
        EXPECT_TRUE(log.Contains("Managed record CombineInstance has field m_Transform at -1, its native twin at 12: "
                                 "the two layouts differ"));
        // The particle records: a size check beside the fields, and the
        // emission record nested in its emitter class.
        EXPECT_TRUE(log.Contains("Managed record Particle is 48 bytes, its native twin 60: the two layouts differ"));
        // No field of this record is reported, so the size comparison alone reveals the mismatch
        // of 48 against 60.
        EXPECT_FALSE(log.Contains("Managed record Particle has field"));
        EXPECT_TRUE(log.Contains("Managed record ParticleEmitter/InternalEmitParticleArguments is missing; its native "
                                 "twin cannot be checked"));
    }
    // Deletion comes first, so that the tables end up set by the primary manager.
    DeleteObject(partial);
    RestoreGlobalsOf(primary);
}

TEST(ManagedRuntimeStartup, CreatesTheInGameIDListOverTheNativeList)
{
    EnsureManagedRuntime();
    // The GUI state holds the managed list through a garbage collector handle, where 0 means that
    // none was made.
    uint32_t handle = GetGameGUIState().m_WindowListHandle;
    ASSERT_NE(0u, handle);
    MonoObject* list = mono_gchandle_get_target(handle);
    ASSERT_NE(nullptr, list);
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(list), "m_Ptr");
    void* pointer = nullptr;
    // Copies the pointer stored in the managed object. It must be the address of the native list
    // itself, so that both sides work on the same data and not on a copy.
    mono_field_get_value(list, field, &pointer);
    EXPECT_EQ(&GetGameGUIState().m_InGameIDList, pointer);
}

// TakeFloat expects a float. A boxed float of 2.5 matches and is called directly, while a boxed
// int of 3 does not match and goes through reflection, which converts it to 3.0. The script
// records the value and the route in static fields, which the test reads back.
TEST(MonoManagerCalls, ArgumentMatchingDecidesBetweenDirectAndReflectionCalls)
{
    MonoManager& manager = *EnsureManagedRuntime().manager;
    MonoObject* target = NewTestObject("CallTarget");
    ASSERT_NE(nullptr, target);
    MonoClass* klass = mono_object_get_class(target);
    MonoClassField* lastFloat = mono_class_get_field_from_name(klass, "s_LastFloat");
    MonoClassField* viaReflection = mono_class_get_field_from_name(klass, "s_ThroughReflection");
    // Static fields belong to a class within a domain, so Mono reads them through this vtable.
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), klass);

    struct Case
    {
        MonoClass* argumentClass;
        int intValue;
        float floatValue;
        bool expectReflection;
    } cases[] = {
        {mono_get_int32_class(), 3, 0.0f, true},
        {mono_get_single_class(), 0, 2.5f, false},
    };
    for (const Case& c : cases)
    {
        // Boxing copies the value into a new managed object, so the const_cast does not lead to a
        // write into the case table.
        MonoObject* boxed = c.argumentClass == mono_get_int32_class()
                                ? mono_value_box(mono_domain_get(), c.argumentClass, const_cast<int*>(&c.intValue))
                                : mono_value_box(mono_domain_get(), c.argumentClass, const_cast<float*>(&c.floatValue));
        LogCapture log;
        manager.CallMethod(target, "TakeFloat", boxed, nullptr);
        EXPECT_TRUE(log.Entries().empty());
        float received = 0;
        // A managed bool is one byte and mono_bool is wider, so it starts at zero and is compared
        // with zero, leaving no stray bytes to affect the result.
        mono_bool reflection = 0;
        mono_field_static_get_value(vtable, lastFloat, &received);
        mono_field_static_get_value(vtable, viaReflection, &reflection);
        EXPECT_EQ(c.expectReflection ? 3.0f : 2.5f, received);
        EXPECT_EQ(c.expectReflection, reflection != 0);
    }

    MonoObject* text = reinterpret_cast<MonoObject*>(CStringToManagedString("echo"));
    // The result of the managed method comes back through CallMethod, here a string that must
    // survive the trip both ways.
    MonoObject* result = manager.CallMethod(target, "Echo", text, nullptr);
    EXPECT_EQ("echo", ManagedStringToStdString(reinterpret_cast<MonoString*>(result)));
}

TEST(MonoManagerCalls, RefusedCallsLogTheirExactText)
{
    MonoManager& manager = *EnsureManagedRuntime().manager;
    MonoObject* target = NewTestObject("CallTarget");
    int value = 1;
    MonoObject* boxed = mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    MonoMethod* takeTwo = mono_class_get_method_from_name(mono_object_get_class(target), "TakeTwo", 2);

    LogCapture log;
    // A refused call returns null and logs an error instead of running the method. A boxed
    // argument counts as one parameter and a null one as none, which gives the two wordings for a
    // method that requires two.
    EXPECT_EQ(nullptr, manager.CallMethodWithArgument(nullptr, target, takeTwo, boxed, nullptr));
    EXPECT_TRUE(log.Contains("Failed to call function TakeTwo of class CallTarget\n"
                             "Calling function TakeTwo with 1 parameter but the function requires 2."));
    EXPECT_EQ(nullptr, manager.CallMethodWithArgument(nullptr, target, takeTwo, nullptr, nullptr));
    EXPECT_TRUE(log.Contains("Failed to call function TakeTwo of class CallTarget\n"
                             "Calling function TakeTwo with no parameters but the function requires 2."));
    EXPECT_EQ(nullptr, manager.CallMethodWithArgument(nullptr, target, nullptr, boxed, nullptr));
    EXPECT_TRUE(log.Contains("Failed to call function because it was null"));
    EXPECT_EQ(nullptr, manager.CallMethodWithArgument(nullptr, nullptr, takeTwo, boxed, nullptr));
    EXPECT_TRUE(log.Contains("Failed to call function TakeTwo because the instance was null"));
    EXPECT_EQ(nullptr, manager.CallMethod(nullptr, "TakeTwo", boxed, nullptr));
    // Five refused calls, five entries: each logs once, including the last one by name on a null
    // target, whose text is not compared.
    EXPECT_EQ(5u, log.Entries().size());
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(kLogTypeError, entry.logType);
}

// An exception thrown by a script does not reach the native caller: CallMethod returns null and
// the exception becomes a single log entry with its own type.
TEST(MonoManagerCalls, ThrowingScriptMethodIsLoggedOnceAtItsScriptFrame)
{
    MonoManager& manager = *EnsureManagedRuntime().manager;
    MonoObject* script = NewTestObject("ThrowingScript");
    ASSERT_NE(nullptr, script);

    LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, manager.CallMethod(script, "Update", nullptr, nullptr));
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("InvalidOperationException: script failed", log.Entries()[0].message);
    EXPECT_EQ(kLogTypeException, log.Entries()[0].logType);
    // The line number is that of the throwing statement in the script source, so edits above it in
    // CallTargets.cs change the expected text.
    EXPECT_NE(std::string::npos, printed.find("(Filename: Scripts/Tests/CallTargets.cs Line: 38)")) << printed;
    // The first and the last match are at the same position, so the location is printed exactly
    // once.
    EXPECT_EQ(printed.find("(Filename:"), printed.rfind("(Filename:"));
}

TEST(ExtractFileAndLine, SkipsAbsoluteFramesOutsideTheBaseFolder)
{
    // Start-up sets the base directory, which the case with a path under that folder is built
    // from.
    EnsureManagedRuntime();
    const std::string base = GetBaseDirectory();
    // The first relative path wins, giving 12 rather than 3. An absolute path outside the base
    // folder is passed over for a later usable frame, giving 40, but is kept when none follows,
    // giving 7, even if the next frame is cut off. An absolute path under the base folder is taken
    // at once, giving 5. Without a location the line stays -1 and the file empty.
    struct Case
    {
        std::string trace;
        int line;
        std::string file;
    } cases[] = {
        {"A:B() (at Scripts/Player.cs:12)\nC:D() (at Scripts/Other.cs:3)\n", 12, "Scripts/Player.cs"},
        {"A:B() (at /abs/engine/X.cs:7)\nC:D() (at Scripts/Player.cs:40)\n", 40, "Scripts/Player.cs"},
        {"A:B() (at " + base + "/Game.cs:5)\nC:D() (at Scripts/Player.cs:40)\n", 5, base + "/Game.cs"},
        {"A:B() (at /abs/engine/X.cs:7)\nC:D() (at /abs/Y.cs:9)\n", 7, "/abs/engine/X.cs"},
        {"A:B() (at /abs/engine/X.cs:7)\nC:D() (at nocolon", 7, "/abs/engine/X.cs"},
        {"no location at all", -1, ""},
    };
    for (const Case& c : cases)
    {
        int line = -1;
        std::string file;
        ExtractFileAndLineFromStackTrace(c.trace, line, file);
        EXPECT_EQ(c.line, line) << c.trace;
        EXPECT_EQ(c.file, file) << c.trace;
    }
}

// Checks the type tree's names and version, then writes one manager to memory and reads it into
// another.
TEST(MonoManagerSerialization, WritesAndReadsScriptsAndAssemblyNames)
{
    MonoManager& primary = *EnsureManagedRuntime().manager;
    MonoManager* source = Object::Produce<MonoManager>();
    source->m_AssemblyNames = {"NivexEngine.dll", "", "Game.dll"};
    source->m_Scripts = {-40, 12, 8};

    TypeTreeNode tree;
    GenerateTypeTree(*source, tree);
    EXPECT_EQ(2, tree.m_Version);
    const TypeTreeNode* scripts = FindTypeTreeChild(tree, "m_Scripts");
    ASSERT_NE(nullptr, scripts);
    EXPECT_EQ("set", scripts->m_Type);
    // The dotted path steps down through the set's array to the node that describes one element.
    const TypeTreeNode* element = FindTypeTreeChild(tree, "m_Scripts.Array.data");
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("PPtr<MonoScript>", element->m_Type);
    const TypeTreeNode* names = FindTypeTreeChild(tree, "m_AssemblyNames");
    ASSERT_NE(nullptr, names);
    EXPECT_EQ("vector", names->m_Type);

    BlockMemoryCacher store(GetNivexDefaultAllocator());
    BinaryWriteTransfer writer;
    writer.Attach(store);
    source->VirtualTransferWrite(writer);
    // The writer has to finish before the reader attaches, since the reader takes its end from the
    // store's total size.
    ASSERT_TRUE(writer.Finish());

    MonoManager* target = Object::Produce<MonoManager>();
    // Starts with a different entry, so the comparison fails if reading adds to the old contents
    // instead of replacing them.
    target->m_Scripts = {99};
    BinaryReadTransfer reader;
    reader.Attach(store, 0, store.TotalSize());
    target->VirtualTransferRead(reader);
    EXPECT_EQ(source->m_Scripts, target->m_Scripts);
    EXPECT_EQ(source->m_AssemblyNames, target->m_AssemblyNames);

    DeleteObject(source);
    DeleteObject(target);
    // Both temporary managers cleared the shared tables when they were made, so they are restored
    // once both are gone.
    RestoreGlobalsOf(primary);
}
