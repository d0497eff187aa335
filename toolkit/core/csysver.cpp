/*
 * Fills the version fields from uname. GetOSVersion makes the call and passes the release and
 * version texts to SetFromRelease, which overwrites all the numbers. A failed call leaves the
 * earlier numbers in place and sets only the status text, as error number, "=" and message.
 */
#include "toolkit/core/csysver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/utsname.h>

namespace kvx {

int32_t CSysVer::BuildNum() const {
    if (platform_ == 1) return build_ & 0xFFFF;
    if (platform_ == 2) return build_;
    return 0;
}

void CSysVer::SetFromRelease(const std::string& release, const std::string& version) {
    int32_t parts[3] = {0, 0, 0};
    size_t i = 0;
    for (int n = 0; n < 3; ++n) {
        int64_t v = 0;
        bool any = false;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
            // Clamping after each digit keeps the next multiplication within 64 bits and the cast
            // to int32_t below in range.
            v = std::min<int64_t>(v * 10 + (release[i] - '0'), INT32_MAX);
            ++i;
            any = true;
        }
        if (!any) break;
        parts[n] = static_cast<int32_t>(v);
        if (i >= release.size() || release[i] != '.') break;
        ++i;
    }
    major_ = parts[0];
    minor_ = parts[1];
    build_ = parts[2];
    platform_ = kPlatformNT;
    additional_ = version;
}

bool CSysVer::GetOSVersion() {
    utsname u{};
    if (uname(&u) != 0) {
        // errno is copied at once because later library calls may change it.
        const int err = errno;
        const char* text = std::strerror(err);
        status_ = std::to_string(err) + "=" + (text && *text ? text : "Unexpected error");
        return false;
    }
    status_.clear();
    SetFromRelease(u.release, u.version);
    return true;
}

}  // namespace kvx
