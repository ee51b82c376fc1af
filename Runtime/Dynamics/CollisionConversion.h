#pragma once
// The managed Collision of a collision message, describing the other side.
#include "Runtime/Dynamics/ContactRecord.h"
#include "Runtime/Mono/MonoTypes.h"

MonoObject* ConvertContactRecordToCollision(const ContactRecord& record);
// Installs the conversion into the script message dispatch.
void InstallCollisionConversion();
