#pragma once
// A window's load (and a few core set-ups) runs as a list of steps where each
// goes on whatever the one before it did: a step that fails leaves its part
// as it was and the rest still run.
#include <exception>
#include <utility>

namespace kvx {

template <class F>
void RunStep(F&& step) {
    try {
        std::forward<F>(step)();
    } catch (const std::exception&) {
    }
}

}  // namespace kvx
