#pragma once
// The readers of outside data, each as one function over arbitrary bytes. The
// fuzzing programs call them with generated inputs; the ordinary tests call
// them with the seeds and with every input a fuzzer ever found a fault with.
// A fault is a crash, a sanitizer report or an abort on a broken promise
// (a file saved again that does not read back the same).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvx::fuzz {

using Target = void (*)(const uint8_t* data, size_t size);

struct NamedTarget {
    std::string_view name;  // also the folder of its seeds and regressions
    Target run;
};

const std::vector<NamedTarget>& Targets();
Target Find(std::string_view name);

}  // namespace kvx::fuzz
