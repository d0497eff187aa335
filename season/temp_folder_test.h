/*
 * Creates a directory on construction and deletes it with its contents on destruction, so a test
 * keeps the object alive while it uses the files.
 */
#pragma once
// A fresh folder per test under the system's temporary folder, removed after.
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace kvx::testing {

class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "kvx-";
        // Outside a running test there is no test info, and the name is just the prefix and the
        // random number.
        if (info) name += std::string(info->test_suite_name()) + "-" + info->name() + "-";
        path_ = std::filesystem::temp_directory_path() / (name + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // With an error code, a failed removal is ignored instead of throwing from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace kvx::testing
