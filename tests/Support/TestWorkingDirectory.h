#pragma once
// Every test program runs in its own folder under the build tree, whatever
// folder it was started from: the runtime writes its crash reports
// (mono_crash.*) into the working directory, and nothing a test run leaves
// behind may land in the source tree. GoogleTest programs enter it before
// main; a program that takes paths on its command line resolves them first
// and then calls this itself.
void EnterTestWorkingDirectory();
