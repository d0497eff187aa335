#include "windows/entry/core/week_records.h"

#include <gtest/gtest.h>

namespace kvx {
namespace {

// A reason closes as one sentence whatever its own ending, and the sentence
// on what is shown follows it, never run into it.
TEST(RefusalMessage, TheReasonIsOneSentenceAndWhatIsShownFollows) {
    using S = ShownAfterRefusal;
    const struct {
        const char* reason;
        S shown;
        const char* said;
    } rows[] = {
        {"File a.kvx is not a file", S::FileNow, "File a.kvx is not a file."},
        {"It has changed; it was not saved.", S::FileNow, "It has changed; it was not saved."},
        {"File a.kvx is not a file", S::LastRead,
         "File a.kvx is not a file. The grid now shows what a.kvx held when last read or saved."},
        {"Cannot read a.kvx: Is a directory ", S::LastReadDropped,
         "Cannot read a.kvx: Is a directory. The grid now shows what a.kvx held when last read or saved; the lines "
         "it refused were dropped."},
        {"The game shown is no longer record 3 of a.kvx; it was not saved.", S::LastReadDropped,
         "The game shown is no longer record 3 of a.kvx; it was not saved. The grid now shows what a.kvx held when "
         "last read or saved; the lines it refused were dropped."},
        {"Stop!", S::LastRead, "Stop! The grid now shows what a.kvx held when last read or saved."},
        {"Is a.kvx in use?", S::FileNow, "Is a.kvx in use?"},
        {"", S::LastRead, "The grid now shows what a.kvx held when last read or saved."},
        // A window that closes shows nothing: it says what was lost.
        {"File a.kvx is not a file", S::Closed,
         "File a.kvx is not a file. The lines that a.kvx refused were not saved."},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RefusalMessage(r.reason, r.shown, "The grid now shows", "a.kvx", "the lines"), r.said) << r.reason;
}

}  // namespace
}  // namespace kvx
