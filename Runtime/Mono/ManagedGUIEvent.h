#pragma once
// The managed Event holds one InputEvent inline; native code finds it at the
// offset of the managed class's first field, read from the runtime when the
// engine classes are looked up (and checked field by field against the
// native record then).

#include <cstddef>

#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/MonoTypes.h"

// Reads the record's offset in objects of the managed Event class; false,
// with an error logged, when a field is missing or sits elsewhere than in the
// native record. Null forgets the class.
bool UpdateManagedGUIEventLayout(MonoClass* eventClass);
// Offset of the record inside a managed Event (0 before the look-up).
size_t GetManagedGUIEventRecordOffset();
// The record inside a managed Event; null for null.
InputEvent* ManagedGUIEventRecord(MonoObject* managedEvent);
// A new managed Event whose record is a copy of event (the command name
// duplicated); null when the class is unknown.
MonoObject* NewManagedGUIEvent(const InputEvent& event);
