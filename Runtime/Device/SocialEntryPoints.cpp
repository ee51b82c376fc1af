// The sharing client's native entry points, which managed code imports by
// name from the executable ("__Internal"). Built apart from the engine
// library as an object library, so that every program that links it holds
// them whether or not anything of it calls them, and exports them.

#include "Runtime/Device/SocialClient.h"

#define NIVEX_SOCIAL_ENTRY extern "C" __attribute__((visibility("default"), used))

namespace
{
std::string TextOf(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}
} // namespace

NIVEX_SOCIAL_ENTRY void _socialInitialize(const char* appId)
{
    SocialClient::Get().Initialize(TextOf(appId));
}

NIVEX_SOCIAL_ENTRY int _socialIsLoggedIn()
{
    return SocialClient::Get().IsLoggedIn() ? 1 : 0;
}

NIVEX_SOCIAL_ENTRY void _socialLogIn()
{
    SocialClient::Get().LogIn();
}

NIVEX_SOCIAL_ENTRY void _socialLogOut()
{
    SocialClient::Get().LogOut();
}

NIVEX_SOCIAL_ENTRY int _socialPostLink(const char* message, const char* link, const char* caption)
{
    return SocialClient::Get().PostLink(TextOf(message), TextOf(link), TextOf(caption)) ? 1 : 0;
}
