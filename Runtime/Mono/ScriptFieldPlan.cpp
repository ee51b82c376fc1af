/*
 * Caches for each class which of its declared fields are stored and in which form, with one mutex
 * guarding the map. A lookup builds a missing plan by the rules of ScriptFieldSelection and
 * returns a reference to it; forgetting the plans destroys them, so no such reference may be used
 * afterwards.
 */
#include "Runtime/Mono/ScriptFieldPlan.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "Runtime/Mono/MonoIncludes.h"

namespace
{
std::mutex gPlansMutex;
// Plans by class; held by pointer so that a reference handed out survives
// the map growing.
std::unordered_map<MonoClass*, std::unique_ptr<ScriptFieldPlan>> gPlans;

std::unique_ptr<ScriptFieldPlan> BuildPlan(MonoClass* klass, const EngineClassCache& classes)
{
    std::unique_ptr<ScriptFieldPlan> plan(new ScriptFieldPlan);
    const bool serializePrivate = HasSerializePrivateVariables(klass, classes);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (IsSerializedScriptField(klass, field, serializePrivate, classes))
            plan->fields.push_back({field, ClassifyScriptField(mono_field_get_type(field), klass, classes)});
    }
    return plan;
}
} // namespace

const ScriptFieldPlan& GetScriptFieldPlan(MonoClass* klass, const EngineClassCache& classes)
{
    std::lock_guard<std::mutex> lock(gPlansMutex);
    // A class not seen before gets a null entry here. The lock is held through the build, so two
    // threads cannot build the same plan.
    std::unique_ptr<ScriptFieldPlan>& plan = gPlans[klass];
    if (plan == nullptr)
        plan = BuildPlan(klass, classes);
    return *plan;
}

void ForgetScriptFieldPlans()
{
    std::lock_guard<std::mutex> lock(gPlansMutex);
    gPlans.clear();
}
