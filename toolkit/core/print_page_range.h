#pragma once
// The page range of the print dialog, kept in order Min <= FromPage <= ToPage
// <= Max whichever bound is written: the bound written wins and the others
// move up or down to meet it. A page below 1 is stored as 0 ("not set").
#include <cstdint>

namespace kvx {

class PrintPageRange {
public:
    int16_t Min() const { return min_; }
    int16_t Max() const { return max_; }
    int16_t FromPage() const { return from_; }
    int16_t ToPage() const { return to_; }

    void SetMin(int v);
    void SetMax(int v);
    void SetFromPage(int v);
    void SetToPage(int v);
    // What the dialog returned, stored as the user entered it.
    void StoreChosen(int from, int to);

private:
    int16_t min_ = 0, max_ = 0, from_ = 0, to_ = 0;
};

}  // namespace kvx
