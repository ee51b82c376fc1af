/*
 * Invokes a managed method chosen by name on a script component and turns its outcome into text.
 * The search climbs from the script's class through its parents, and each public method of the
 * right name and parameter count has the argument converted for its parameter type. The first one
 * whose conversion succeeds is invoked, and its return value or exception is then formatted. A
 * conversion that yields null sends the search on to the next candidate, while an exception ends
 * it.
 */
#include "Runtime/Mono/ScriptMethodCall.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoObjectBridge.h"

namespace
{
// The iterator must start as null for Mono to hand out the first parameter. Callers check the
// parameter count beforehand, because a signature without parameters gives null here.
MonoType* FirstParameter(MonoMethodSignature* signature)
{
    void* iterator = nullptr;
    return mono_signature_get_params(signature, &iterator);
}

// Boolean and char are left out, so a number never matches a bool or char parameter.
bool IsIntegral(int type)
{
    switch (type)
    {
        case MONO_TYPE_I1: case MONO_TYPE_U1: case MONO_TYPE_I2: case MONO_TYPE_U2:
        case MONO_TYPE_I4: case MONO_TYPE_U4: case MONO_TYPE_I8: case MONO_TYPE_U8: return true;
        default: return false;
    }
}

// The argument in the form the runtime passes for a parameter of that type,
// in storage that lives as long as the call; null when it does not fit.
struct ArgumentStorage
{
    float single = 0.0f;
    double real = 0.0;
    int64_t integer = 0;
    MonoObject* object = nullptr;
};

// Follows the calling convention of mono_runtime_invoke: a value type is passed as a pointer to
// its raw value, a reference type as the object pointer itself. The returned pointer may point
// into storage, so storage has to outlive the invoke. Null is reserved for "does not fit", which
// means a null reference can't be passed to a method.
void* ArgumentFor(MonoType* parameter, const ScriptCallArgument& argument, ArgumentStorage& storage)
{
    int type = mono_type_get_type(parameter);
    if (argument.kind == ScriptCallArgument::kNumber)
    {
        // An enum parameter takes its member's number, passed as the
        // enum's underlying integer.
        if (type == MONO_TYPE_VALUETYPE)
        {
            MonoClass* parameterClass = mono_class_from_mono_type(parameter);
            // An enum based on byte turns into MONO_TYPE_U1 here and then passes the integer test
            // below. Other structs keep MONO_TYPE_VALUETYPE and are refused.
            if (parameterClass != nullptr && mono_class_is_enum(parameterClass))
                type = mono_type_get_type(mono_class_enum_basetype(parameterClass));
        }
        if (type == MONO_TYPE_R4)
        {
            storage.single = float(argument.number);
            return &storage.single;
        }
        if (type == MONO_TYPE_R8)
        {
            storage.real = argument.number;
            return &storage.real;
        }
        // Whole numbers only, and within 32 bits whatever the width: larger
        // ones are typing mistakes in a play script. The value is stored
        // little-endian, so narrower parameters read its low bytes.
        if (IsIntegral(type) && std::floor(argument.number) == argument.number && std::fabs(argument.number) < 2147483648.0)
        {
            // By now 2.5, NaN, the infinities and anything from 2147483648 up in magnitude are
            // ruled out, so the cast is exact. Sign extension keeps negatives right at each width:
            // -1 fills all eight bytes with FF, and a one-byte signed parameter still reads -1.
            storage.integer = int64_t(argument.number);
            return &storage.integer;
        }
        return nullptr;
    }
    if (argument.kind == ScriptCallArgument::kText)
    {
        if (type != MONO_TYPE_STRING)
            return nullptr;
        // The text is taken as a C string, so it ends at the first zero byte.
        storage.object = reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), argument.text.c_str()));
        return storage.object;
    }
    if (argument.kind == ScriptCallArgument::kComponent && argument.component != nullptr)
    {
        MonoObject* instance = argument.component->GetInstance();
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        // The instance test accepts a script derived from the parameter's class and turns away
        // unrelated ones before the method could receive an object of the wrong type.
        if (instance == nullptr || (type != MONO_TYPE_CLASS && type != MONO_TYPE_OBJECT) ||
            mono_object_isinst(instance, parameterClass) == nullptr)
            return nullptr;
        storage.object = instance;
        return storage.object;
    }
    return nullptr;
}

// The C# keyword of the common types, else the full name.
std::string TypeName(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
        case MONO_TYPE_R4: return "float";
        case MONO_TYPE_R8: return "double";
        case MONO_TYPE_I4: return "int";
        case MONO_TYPE_BOOLEAN: return "bool";
        case MONO_TYPE_STRING: return "string";
        default: break;
    }
    // Mono allocates this name for the caller, so it is copied into the string before being freed.
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "?";
    mono_free(name);
    return text;
}

const char* ArgumentKindName(const ScriptCallArgument& argument)
{
    switch (argument.kind)
    {
        case ScriptCallArgument::kNumber: return "a number";
        case ScriptCallArgument::kText: return "a text";
        case ScriptCallArgument::kComponent: return "a script component";
        default: return "no argument";
    }
}

// The object's ToString, called as the script would call it (value types
// get their unboxed value as this); a placeholder when it throws.
std::string ObjectText(MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    // Looking up the declaration on System.Object and then resolving it against the object finds
    // the most derived override, wherever in the hierarchy it sits.
    MonoMethod* toString = mono_class_get_method_from_name(mono_get_object_class(), "ToString", 0);
    MonoMethod* method = toString != nullptr ? mono_object_get_virtual_method(object, toString) : nullptr;
    if (method == nullptr)
        return "(no text)";
    void* self = mono_class_is_valuetype(klass) ? mono_object_unbox(object) : object;
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(method, self, nullptr, &exception);
    if (exception != nullptr || text == nullptr)
        return "(no text)";
    return ManagedStringToStdString(reinterpret_cast<MonoString*>(text));
}

// Expects a method that does return something; the caller filters out void. The declared return
// type picks the format, so a float returned as object goes through ToString instead of getting
// two decimals.
std::string ResultText(MonoType* returnType, MonoObject* value)
{
    if (value == nullptr)
        return "null";
    const int type = mono_type_get_type(returnType);
    if (type == MONO_TYPE_BOOLEAN)
        return *static_cast<MonoBoolean*>(mono_object_unbox(value)) ? "True" : "False";
    if (type == MONO_TYPE_STRING)
        return ManagedStringToStdString(reinterpret_cast<MonoString*>(value));
    // The value comes boxed; two decimals, whatever the process's locale.
    if (type == MONO_TYPE_R4 || type == MONO_TYPE_R8)
    {
        const double number = type == MONO_TYPE_R4 ? double(*static_cast<float*>(mono_object_unbox(value)))
                                                   : *static_cast<double*>(mono_object_unbox(value));
        if (!std::isfinite(number))
            return std::isnan(number) ? "NaN" : number > 0 ? "Infinity" : "-Infinity";
        // Working in whole hundredths lets the text be built from integers, which have no
        // locale-dependent decimal point. 12.94 gives 1294, then whole 12 and fraction 94. The
        // minus sign depends on the rounded value, so -0.004 prints as "0.00".
        const double hundredths = std::round(std::fabs(number) * 100.0);
        // Near this size a double stops holding every whole number, so the split into whole and
        // fraction would no longer be exact.
        if (hundredths > 9.0e15)
            return ObjectText(value);
        const long long whole = (long long)(hundredths / 100.0);
        const int fraction = int(hundredths - double(whole) * 100.0);
        char text[64];
        std::snprintf(text, sizeof(text), "%s%lld.%02d", number < 0.0 && hundredths > 0.0 ? "-" : "", whole, fraction);
        return text;
    }
    return ObjectText(value);
}

// Starts from the class name without its namespace and adds the message only if the getter
// delivers one; a getter that throws or returns null leaves just the class name.
std::string ExceptionText(MonoObject* exception)
{
    MonoClass* klass = mono_object_get_class(exception);
    std::string text = mono_class_get_name(klass);
    MonoProperty* property = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* failure = nullptr;
    MonoObject* message =
        property != nullptr ? mono_property_get_value(property, exception, nullptr, &failure) : nullptr;
    if (message != nullptr && failure == nullptr)
        text += ": " + ManagedStringToStdString(reinterpret_cast<MonoString*>(message));
    return text;
}
} // namespace

// The result is cleared before anything else, so a failed call never leaves an earlier result
// behind. The reason is written only on failure.
bool CallScriptMethod(MonoBehaviour& behaviour, const std::string& methodName, const ScriptCallArgument& argument,
                      ScriptCallResult& result, std::string& why)
{
    result = ScriptCallResult();
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr || behaviour.GetClass() == nullptr)
    {
        why = "the script component has no script instance";
        return false;
    }
    const unsigned int parameterCount = argument.kind == ScriptCallArgument::kNone ? 0u : 1u;
    bool named = false;
    std::string takes;
    // mono_class_get_methods lists only what a class declares itself, hence the climb through the
    // parents. Since mono_runtime_invoke does no virtual dispatch, starting at the script's own
    // class is what lets an override win over the base version.
    for (MonoClass* klass = behaviour.GetClass(); klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            if (methodName != mono_method_get_name(method))
                continue;
            uint32_t implementationFlags = 0;
            if ((mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_ACCESS_MASK) !=
                MONO_METHOD_ATTR_PUBLIC)
                continue;
            // Set only after the access check, so a name that exists solely as a private method is
            // reported as "no public method".
            named = true;
            MonoMethodSignature* signature = mono_method_signature(method);
            if (signature == nullptr)
                continue;
            const unsigned int count = mono_signature_get_param_count(signature);
            takes = count == 0 ? "no argument" : count == 1 ? TypeName(FirstParameter(signature)) : "several arguments";
            if (count != parameterCount)
                continue;
            // Declared per candidate, so each conversion starts clean and the storage is still
            // alive during the invoke below.
            ArgumentStorage storage;
            void* arguments[1] = {nullptr};
            if (parameterCount == 1 && (arguments[0] = ArgumentFor(FirstParameter(signature), argument, storage)) == nullptr)
                continue;
            const bool isStatic = (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_STATIC) != 0;
            MonoObject* exception = nullptr;
            MonoObject* value =
                mono_runtime_invoke(method, isStatic ? nullptr : instance, parameterCount != 0 ? arguments : nullptr,
                                    &exception);
            // The method has already run and may have had effects, so no other overload is tried
            // after an exception.
            if (exception != nullptr)
            {
                why = "threw " + ExceptionText(exception);
                return false;
            }
            MonoType* returnType = mono_signature_get_return_type(signature);
            // A void method and one returning null both give a null value; the signature tells
            // them apart.
            result.hasValue = returnType != nullptr && mono_type_get_type(returnType) != MONO_TYPE_VOID;
            if (result.hasValue)
                result.text = ResultText(returnType, value);
            return true;
        }
    }
    // Gives, for example, "Jump takes float, not a text". With several overloads, the parameter
    // described is that of the last one examined.
    why = named ? methodName + " takes " + takes + ", not " + ArgumentKindName(argument)
                : "no public method " + methodName;
    return false;
}
