#pragma once
// The GL driver keeps a few small allocations it never frees when a context is created
// and torn down; they are not ours, so the leak checker looks away while one lives.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace sw::test {

struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
    DriverAllocations() { __lsan_disable(); }
    ~DriverAllocations() { __lsan_enable(); }
#endif
};

}  // namespace sw::test
