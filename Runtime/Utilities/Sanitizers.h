#pragma once
// NIVEX_ADDRESS_SANITIZER is 1 when this build runs under AddressSanitizer,
// else 0. The engine's pools and spare-buffer lists hand freed memory out
// again without the heap seeing it, which hides an overrun into a
// neighbouring block or a read through a stale pointer; under the sanitizer
// they keep nothing, so that such a fault is reported where it happens.
// gcc names the sanitizer by a macro, clang only by a feature test.

#if defined(__SANITIZE_ADDRESS__)
#define NIVEX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIVEX_ADDRESS_SANITIZER 1
#endif
#endif

#if !defined(NIVEX_ADDRESS_SANITIZER)
#define NIVEX_ADDRESS_SANITIZER 0
#endif
