#pragma once
// The one place that registers every engine class, area by area.

// Sets ms_MaxClassID to 200 and registers the callbacks of every class but Object.
void RegisterEngineClasses();
// The entry start-up calls.
void CallEngineClassRegistration();

// Start-up's first steps of the object model, in their order: the classes,
// the registry, the manager table's class IDs and the default tags.
void InitializeEngineClassRegistry();

// Start-up's step once the graphics device exists: the class init callbacks,
// then the class-by-message table built from the handlers they registered.
void InitializeEngineClassCallbacks();
