#pragma once
// The managed runtime's handle types, declared without the runtime's headers
// so that engine code outside the scripting bridge can pass them around. The
// declarations match the runtime's own typedefs.

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoImage MonoImage;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoMethod MonoMethod;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoType MonoType;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoReflectionType MonoReflectionType;
