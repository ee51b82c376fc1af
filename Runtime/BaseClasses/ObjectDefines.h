/*
 * Macros that give an engine class its ID, its name, its registration functions and a factory. The
 * declaring macro defines Super and kClassID, which the implementing macros rely on, so both must
 * be used for the same class. RegisterClassStub hands RegisterType and the optional callbacks to
 * the registry; RegisterType, when run, enters the class after its parent. The factory then builds
 * instances in memory from the given allocator.
 */
#pragma once
// The per-class boilerplate of engine classes: class ID, registration with the
// class registry and the factory. Declare inside the class body with
// DECLARE_OBJECT_CLASS and define once in the class's .cpp file with
// IMPLEMENT_OBJECT_CLASS or IMPLEMENT_ABSTRACT_OBJECT_CLASS.

#include <new>

// Leaves the access level at public, so members that follow are public until the class says
// otherwise. The ID must be a constant, because it initialises an enumerator, and it is what both
// kClassID and ClassID() return.
#define DECLARE_OBJECT_CLASS(TYPE, PARENT, CLASSID)                                                          \
public:                                                                                                      \
    typedef PARENT Super;                                                                                    \
    enum { kClassID = CLASSID };                                                                             \
    static const char* GetClassStringStatic() { return #TYPE; }                                             \
    int ClassID() const override { return CLASSID; }                                                         \
    static void RegisterType();                                                                              \
    static int RegisterClassStub();                                                                          \
    static Object* Factory(BaseAllocator* allocator, ObjectCreationMode mode);

// The parent is registered first when it has no class info yet, and its own RegisterType does the
// same, so a chain is entered from the top down whichever class comes first. For NamedObject,
// EditorExtension's info exists before 130 is added. INIT and CLEANUP are passed on unchanged and
// may be null.
#define NIVEX_IMPLEMENT_CLASS_REGISTRATION(TYPE, IS_ABSTRACT, INIT, CLEANUP)                                  \
    void TYPE::RegisterType()                                                                                \
    {                                                                                                        \
        if (Object::FindClassInfo(Super::kClassID) == nullptr)                                               \
            Super::RegisterType();                                                                           \
        Object::AddClassInfo(kClassID, Super::kClassID, #TYPE, int(sizeof(TYPE)), &TYPE::Factory,           \
                             IS_ABSTRACT);                                                                   \
    }                                                                                                        \
    int TYPE::RegisterClassStub()                                                                            \
    {                                                                                                        \
        RegisterClassCallbacks(kClassID, &TYPE::RegisterType, INIT, CLEANUP);                                \
        return kClassID;                                                                                     \
    }

// For classes that can be instantiated. The object is constructed in place with the same allocator
// that supplied its memory, and a failed allocation gives null without running the constructor.
// The class therefore needs a constructor taking the allocator and the mode.
#define IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TYPE, INIT, CLEANUP)                                           \
    NIVEX_IMPLEMENT_CLASS_REGISTRATION(TYPE, false, INIT, CLEANUP)                                            \
    Object* TYPE::Factory(BaseAllocator* allocator, ObjectCreationMode mode)                                 \
    {                                                                                                        \
        void* memory = allocator->Allocate(sizeof(TYPE));                                                    \
        return memory != nullptr ? new (memory) TYPE(allocator, mode) : nullptr;                             \
    }

// For classes that are only bases. The factory contains no construction, so TYPE may have pure
// virtual functions; it returns null, and the class is registered as abstract.
#define IMPLEMENT_ABSTRACT_OBJECT_CLASS_WITH_CALLBACKS(TYPE, INIT, CLEANUP)                                  \
    NIVEX_IMPLEMENT_CLASS_REGISTRATION(TYPE, true, INIT, CLEANUP)                                             \
    Object* TYPE::Factory(BaseAllocator*, ObjectCreationMode) { return nullptr; }

// The short forms pass null for both callbacks; a class with init or cleanup work uses the longer
// ones.
#define IMPLEMENT_OBJECT_CLASS(TYPE) IMPLEMENT_OBJECT_CLASS_WITH_CALLBACKS(TYPE, nullptr, nullptr)
#define IMPLEMENT_ABSTRACT_OBJECT_CLASS(TYPE) IMPLEMENT_ABSTRACT_OBJECT_CLASS_WITH_CALLBACKS(TYPE, nullptr, nullptr)
