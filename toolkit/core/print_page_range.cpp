/*
 * Stores four page bounds as 16-bit numbers, each setter pushing the other bounds to meet the one
 * written.
 */
#include "toolkit/core/print_page_range.h"

#include <algorithm>

namespace kvx {
namespace {
int16_t Page(int v) { return static_cast<int16_t>(v < 1 ? 0 : std::min(v, 32767)); }
void Raise(int16_t& x, int16_t v) { if (x < v) x = v; }
void Lower(int16_t& x, int16_t v) { if (x > v) x = v; }
}  // namespace

void PrintPageRange::SetMin(int v) {
    min_ = Page(v);
    Raise(from_, min_), Raise(to_, min_), Raise(max_, min_);
}

// With min 1, from 2, to 5 and max 9, writing 7 raises to_ to 7 and leaves the rest.
void PrintPageRange::SetFromPage(int v) {
    from_ = Page(v);
    Raise(to_, from_), Raise(max_, from_), Lower(min_, from_);
}

void PrintPageRange::SetToPage(int v) {
    to_ = Page(v);
    Raise(max_, to_), Lower(from_, to_), Lower(min_, to_);
}

void PrintPageRange::SetMax(int v) {
    max_ = Page(v);
    Lower(to_, max_), Lower(from_, max_), Lower(min_, max_);
}

// Only the 16-bit range is enforced here, not the order.
void PrintPageRange::StoreChosen(int from, int to) {
    from_ = static_cast<int16_t>(std::clamp(from, -32768, 32767));
    to_ = static_cast<int16_t>(std::clamp(to, -32768, 32767));
}

}  // namespace kvx
