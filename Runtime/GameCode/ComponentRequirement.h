#pragma once
// Which component classes need another component on the same game object, and
// which classes may appear more than once there. Built from class names on
// first use, once the class registry is complete.

#include <vector>

// The classes classID requires, ascending; empty when none.
const std::vector<int>& RequiredComponentsOf(int classID);
// Whether classID itself (not inherited) may be added more than once.
bool AllowsMultipleInstances(int classID);

// Makes className and every class derived from it require requiredClassName;
// used while the tables are built.
void AddRequirement(const char* className, const char* requiredClassName);
