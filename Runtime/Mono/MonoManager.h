#pragma once
// The script manager: the global manager (slot 5) that owns what the engine
// knows of managed code: the script assemblies and their images, the script
// assets, the engine-class to managed-class tables and the managed classes and
// methods the engine calls by name. It also calls managed methods for the
// engine, logging what they throw.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Utilities/DynamicBitset.h"

class MonoScript;

// The managed classes and methods looked up by name after the assemblies
// load; null when missing (each user checks its slot).
struct EngineClassCache
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* raycastHit;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* systemUInt16;
    MonoClass* systemUInt32;
    MonoClass* systemInt16;
    MonoClass* systemInt32;
    MonoClass* systemByte;
    MonoClass* systemString;
    MonoClass* systemSingle;
    MonoClass* systemDouble;
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* www;
    MonoClass* iPhoneKeyboard;
    MonoClass* mesh;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* event;
    MonoClass* object;
    MonoClass* hideInInspector;
    MonoClass* serializePrivateVariables;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* animationCurve;
    MonoClass* boneWeight;
    MonoMethod* invokeMember;
    MonoMethod* invokeStatic;
    MonoMethod* getRequiredComponents;
    MonoMethod* checkIsEditorScript;
    MonoMethod* extractStackTrace;
    MonoMethod* extractStringFromException;
    MonoMethod* postprocessStacktrace;
    MonoMethod* beginGUI;
    MonoMethod* endGUI;
    MonoMethod* beginWindows;
    MonoMethod* beginTabControlSearch;
    MonoMethod* endTabControlSearch;
    MonoMethod* getKeyboardControl;
    MonoMethod* setKeyboardControl;
    MonoMethod* endWindows;
    MonoMethod* cullAllTerrains;
    MonoMethod* cullAllTerrainsShadowCaster;
    MonoMethod* callLogCallback;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* asyncOperation;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* keyframe;
    MonoClass* idList;
    MonoClass* guiEvent;
};

class MonoManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MonoManager, GlobalGameManager, 116)
    DECLARE_OBJECT_SERIALIZE()
public:
    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MonoManager() override;

    // Loads the assemblies (once per run in the player).
    void Awake(AwakeFromLoadMode mode) override;

    void ReloadAssemblies(const DynamicBitset& availableAssemblies);
    // After a (re)load: every script asset's method cache rebuilt against the
    // new images, then every listed behaviour's instance, with its saved
    // fields read back in.
    void RebindScripts(const std::vector<int>& behaviourIDs, const std::vector<std::vector<uint8_t>>& savedFields);
    void LoadAssemblies(const DynamicBitset& availableAssemblies);
    DynamicBitset GetAvailableAssemblies() const;
    std::string GetAssemblyPath(int index) const;

    void RebuildClassIDTable(MonoImage* engineImage);
    void LookUpEngineClasses();
    MonoClass* GetManagedClassForClassID(int classID) const;
    MonoVTable* GetManagedVTableForClassID(int classID) const;

    MonoClass* FindEngineClass(const char* name, bool optional);
    MonoMethod* FindEngineMethod(const char* className, const char* methodName);
    MonoMethod* FindEngineMethodOptional(const char* className, const char* methodName);
    MonoClass* FindClassInLoadedImages(const char* name, const char* nameSpace) const;
    MonoClass* FindClassInAssembly(const std::string& className, const std::string& nameSpace,
                                   const std::string& assemblyName) const;

    MonoScript* FindScriptByClass(MonoClass* klass);
    MonoScript* FindScriptByName(const std::string& className);
    void AddScript(MonoScript* script);

    int IndexOfImage(MonoImage* image) const;
    int IndexOfAssemblyName(const std::string& name) const;

    MonoObject* CallMethodWithArgument(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                                       MonoObject* argument, Object* contextObject);
    MonoObject* CallMethod(MonoObject* instance, const char* methodName, MonoObject* argument,
                           Object* contextObject);

    const EngineClassCache& GetCommonClasses() const { return m_CommonClasses; }
    MonoImage* GetEngineImage() const { return m_AssemblyImages.empty() ? nullptr : m_AssemblyImages[0]; }
    const std::vector<MonoImage*>& GetAssemblyImages() const { return m_AssemblyImages; }
    // The paths ("Managed/NAME") of the listed assemblies that were there
    // and failed to load, in the list's order.
    const std::vector<std::string>& GetFailedAssemblies() const { return m_FailedAssemblies; }

    // Serialized.
    std::vector<std::string> m_AssemblyNames;
    std::set<int> m_Scripts;

private:
    void ZeroEngineClassCache();
    void SetClassIDTablesToGlobals();

    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<std::string> m_FailedAssemblies;
    std::vector<MonoClass*> m_ClassByClassID;
    std::vector<MonoVTable*> m_VTableByClassID;
    EngineClassCache m_CommonClasses;
};

MonoManager& MonoManagerInstance();
// Null before "mainData" has created the manager.
MonoManager* MonoManagerInstanceIfExists();
// One class of the live manager's cache (&EngineClassCache::color ...), null
// without a manager.
MonoClass* CommonManagedClass(MonoClass* EngineClassCache::*member);

// The class-ID tables of the live manager, for code without it at hand.
extern MonoClass** gManagedClassByClassID;
extern MonoVTable** gManagedVTableByClassID;

// Called each time the engine assembly has loaded and its classes are looked
// up: the subsystems above scripting make the managed faces of their native
// state here (the GUI's in-game control-ID list).
typedef void (*EngineAssemblyLoadedFunction)(const EngineClassCache& classes);
void SetEngineAssemblyLoadedFunction(EngineAssemblyLoadedFunction function);

// One full collection of the managed heap; nothing while the runtime is not running.
void CollectManagedGarbage();

// Invocations that log a thrown exception and yield null.
MonoObject* InvokeMethodLoggingException(MonoMethod* method, void** arguments, MonoObject** exceptionOut);
MonoObject* InvokeStaticMethodLoggingException(MonoMethod* method, void** arguments);
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exceptionOut);
MonoMethod* FindEngineOrEditorMethod(const char* className, const char* methodName);

// Creates an object of the class, runs its one-parameter constructor with the
// native pointer and returns a normal GC handle on it (0 on failure).
unsigned int CreateManagedObjectWithNativePointer(void* nativePointer, MonoClass* klass);
// An object of the class without running a constructor.
MonoObject* NewManagedObjectOfClass(MonoClass* klass);

// The engine log's managed callback while scripts have one registered.
void ManagedLogForwarder(const std::string& message, const std::string& stackTrace, int logType);
// Installs (or removes) the forwarder as the engine log's managed callback.
void SetManagedLogCallbackDefined(bool defined, bool threaded);
