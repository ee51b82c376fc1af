#pragma once
// The bindings' side of script fields of type AnimationCurve: each managed
// curve serializes as the native curve it owns.

// Installs it as the scripting host's curve transfer.
void InstallScriptCurveFields();
