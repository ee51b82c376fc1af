// Reads arbitrary bytes as the stored fields of script components: the first
// byte picks a test script (every field kind, references and nested lists, the
// nesting chain, a style field and style array whose stored values reach
// their native records) and whether the whole component stream or only the
// script fields are read; the rest is the stream. Refused counts, truncated data and
// references to anything must neither crash nor allocate beyond the input.
//
// The managed runtime is started once over the test data folder that the
// build lays out beside this executable (tests/managed/Data).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzManagedRuntime.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Startup/EngineClassRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfers.h"
#include "Runtime/Threads/MainThread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kScriptClasses[] = {"FieldKinds", "Enemy", "NestingScript", "PrivateFieldsDerived", "StyleHolder"};
const int kScriptClassCount = int(sizeof(kScriptClasses) / sizeof(kScriptClasses[0]));

std::vector<MonoScript*> StartScripts()
{
    std::vector<MonoScript*> scripts;
    MonoManager* manager = StartFuzzManagedRuntime();
    if (manager == nullptr)
        return scripts;
    for (const char* className : kScriptClasses)
        scripts.push_back(MakeFuzzTestScript(*manager, className));
    return scripts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<MonoScript*> scripts = StartScripts();
    if (scripts.empty() || size == 0)
        return 0;
    MonoScript* script = scripts[size_t((data[0] & 0x7F) % kScriptClassCount)];
    const bool wholeComponent = (data[0] & 0x80) != 0;
    std::vector<uint8_t> bytes(data + 1, data + size);

    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(script));
    MemoryCacher store(bytes, bytes.size());
    BinaryReadTransfer transfer;
    transfer.Attach(store, 0, bytes.size());
    if (wholeComponent)
        behaviour->VirtualTransferRead(transfer);
    else
        TransferScriptFieldsOfComponent(*behaviour, transfer);
    transfer.End();
    DeleteObject(behaviour);
    return 0;
}
