#pragma once
// Every test program runs in its own folder under the build tree, whatever
// folder it was started from: the runtime writes its crash reports
// (mono_crash.*) into the working directory, and nothing a test run leaves
// behind may land in the source tree. GoogleTest programs enter it before
// main; a program that takes paths on its command line resolves them first
// and then calls this itself.

#include <string>

void EnterTestWorkingDirectory();

// A new empty folder "<prefix>-XXXXXX" (mkdtemp's letters) in the "scratch"
// folder of the program's work folder: where tests, fixtures and benchmarks
// keep the files they make, never /tmp nor the source tree. Empty when it
// cannot be made.
std::string MakeScratchFolder(const std::string& prefix);
