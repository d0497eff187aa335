#pragma once
// The running system's version: the kernel's release numbers as major, minor
// and build, and its version text as the additional text. The platform id is
// always 2, the value of the family whose build number is used whole, so
// callers that test for it see a current system.
#include <cstdint>
#include <string>

namespace kvx {

class CSysVer {
public:
    static constexpr int32_t kPlatformNT = 2;

    bool GetOSVersion();
    int32_t MajorVer() const { return major_; }
    int32_t MinorVer() const { return minor_; }
    int32_t Platform() const { return platform_; }
    // Platform 1: the low 16 bits of the build; platform 2: all of it; else 0.
    int32_t BuildNum() const;
    const std::string& Additional() const { return additional_; }
    const std::string& Status() const { return status_; }

    // Reads major.minor.build from a release text such as "6.1.0-18-amd64";
    // missing numbers are 0.
    void SetFromRelease(const std::string& release, const std::string& version);

private:
    int32_t major_ = 0, minor_ = 0, build_ = 0, platform_ = 0;
    std::string additional_, status_;
};

}  // namespace kvx
