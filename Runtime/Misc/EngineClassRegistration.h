#pragma once
// The one place that registers every engine class, area by area.

// Sets ms_MaxClassID to 200 and registers the callbacks of every class but Object.
void RegisterEngineClasses();
// The entry start-up calls.
void CallEngineClassRegistration();

// Start-up's first steps of the object model, in their order: the classes,
// the registry, the manager table's class IDs and the default tags.
void InitializeEngineClassRegistry();
