#pragma once
// The process's peak resident memory as the system counts it, for tests that
// feed a reader something huge and check that it kept only what its bound
// allows. Linux only: VmHWM of /proc/self/status, reset by writing 5 to
// /proc/self/clear_refs (Linux 4.0 and later).
#include <fstream>
#include <string>

namespace kvx::testing {

// Kilobytes; -1 when the system does not say.
inline long PeakResidentKb(const char* field = "VmHWM:") {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

inline long ResidentKb() { return PeakResidentKb("VmRSS:"); }

// Starts a new peak from the memory in use now.
inline void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// How far the peak rose above the memory in use when it was reset.
class PeakGrowth {
public:
    PeakGrowth() {
        ResetPeakResident();
        start_ = ResidentKb();
    }
    long Kb() const { return PeakResidentKb() - start_; }

private:
    long start_;
};

}  // namespace kvx::testing
