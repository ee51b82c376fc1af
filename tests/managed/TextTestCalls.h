#pragma once
// Test-only internal calls of the text and GUI-element tests
// (NivexTests.TextNative in tests/managed/Tests/TextApiTests.cs).

void RegisterTextTestInternalCalls();
