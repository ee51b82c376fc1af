#include <gtest/gtest.h>

#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Console lines are part of what the shader library reports; the player
// opens the console once its settings exist, these tests at once.
class OpenConsole : public testing::Environment
{
public:
    void SetUp() override { SetConsoleGate(nullptr); }
};

const testing::Environment* const kOpenConsole = testing::AddGlobalTestEnvironment(new OpenConsole);
} // namespace
