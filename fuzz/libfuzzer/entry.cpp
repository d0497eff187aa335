// The libFuzzer entry of one harness; the build names it with KVX_FUZZ_TARGET.
#include <cstdlib>

#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const kvx::fuzz::Target run = [] {
        kvx::fuzz::Target t = kvx::fuzz::Find(KVX_FUZZ_TARGET);
        if (!t) std::abort();
        return t;
    }();
    run(data, size);
    return 0;
}
