#pragma once
// A ceiling on the process's address space for one step of a test that feeds
// something which, were its guard gone, would allocate without end (markup
// naming /dev/zero, a huge picture, deep nesting). Without the ceiling such a
// regression grows to tens of gigabytes before the kernel ends the whole test
// program; with it the step's allocation fails within seconds (a null picture
// or std::bad_alloc) and the test fails where it stands.
//
// The sanitizers reserve terabytes of shadow address space up front, so under
// them the ceiling is left off and the peak-memory checks alone remain.
#include <sys/resource.h>

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KVX_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KVX_TEST_SANITIZED 1
#endif
#endif

namespace kvx::testing {

// The sanitizers keep freed memory in quarantine and pad every allocation, so
// a peak-memory bound that holds a plain build is multiplied by this under
// them: still far below what a lost guard would take.
#if defined(KVX_TEST_SANITIZED)
inline constexpr long kSanitizedMemoryFactor = 3;
#else
inline constexpr long kSanitizedMemoryFactor = 1;
#endif

// Kilobytes of address space the process has mapped now; -1 when unknown.
inline long MappedKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

// While alive, the process may map at most `headroom_mb` more than it had
// mapped when the bound was set. The old limit comes back when it ends.
class AddressSpaceBound {
public:
    explicit AddressSpaceBound(long headroom_mb = 1024) {
#if !defined(KVX_TEST_SANITIZED)
        const long mapped = MappedKb();
        if (mapped < 0 || ::getrlimit(RLIMIT_AS, &old_) != 0) return;
        rlimit bound = old_;
        const rlim_t wanted = static_cast<rlim_t>(mapped + headroom_mb * 1024) * 1024;
        if (old_.rlim_cur != RLIM_INFINITY && old_.rlim_cur <= wanted) return;
        bound.rlim_cur = wanted;
        active_ = ::setrlimit(RLIMIT_AS, &bound) == 0;
#else
        (void)headroom_mb;
#endif
    }
    ~AddressSpaceBound() {
        if (active_) ::setrlimit(RLIMIT_AS, &old_);
    }
    AddressSpaceBound(const AddressSpaceBound&) = delete;
    AddressSpaceBound& operator=(const AddressSpaceBound&) = delete;

    // False under the sanitizers, or where the system refused the limit.
    bool Active() const { return active_; }

private:
    rlimit old_{};
    bool active_ = false;
};

}  // namespace kvx::testing
