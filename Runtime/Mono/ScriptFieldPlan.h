#pragma once
// The stored fields of one level of a script class, each with its stream
// form, worked out once per class from the runtime's metadata (attributes,
// access, field types) and kept until the script assemblies load again.
// Every transfer of a script component walks these fields: reading a level,
// unloading unused assets after it, cloning. Asked of the runtime afresh,
// the answers cost reflection calls for every field of every component on
// each walk, which made those walks the larger part of their own time.

#include <vector>

#include "Runtime/Mono/ScriptFieldSelection.h"

struct ScriptFieldPlanEntry
{
    MonoClassField* field;
    ScriptFieldKind kind;
};

// The fields the class itself declares that its objects store, in
// declaration order (inherited ones belong to the plan of the base class).
struct ScriptFieldPlan
{
    std::vector<ScriptFieldPlanEntry> fields;
};

// The class's plan: built on its first use, then shared. Safe from the loading
// thread and the main thread at once; a plan stays valid until
// ForgetScriptFieldPlans.
const ScriptFieldPlan& GetScriptFieldPlan(MonoClass* klass, const EngineClassCache& classes);

// Drops every plan: the classes they describe, and the engine classes their
// kinds were told by, are replaced when the assemblies load again.
void ForgetScriptFieldPlans();
