#pragma once
// The print dialog for the program's current printer, with a page range kept
// in order (Min <= FromPage <= ToPage <= Max). A printer the user picks becomes
// the current printer, and the copies, duplex and orientation chosen go to it,
// so later printing from any window uses them.
#include "toolkit/core/print_page_range.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class QWidget;

namespace kvx {

class clsPrintDialog {
public:
    static constexpr long kCancelError = 32755;
    static constexpr const char* kSource = "Tavo PrintDialog";

    int32_t Flags = 0;         // in: flag word; after a confirmed dialog: the word returned
    bool CancelError = false;  // a cancelled dialog raises 32755 "Cancel."

    int16_t Min() const { return range_.Min(); }
    void SetMin(int v) { range_.SetMin(v); }
    int16_t Max() const { return range_.Max(); }
    void SetMax(int v) { range_.SetMax(v); }
    int16_t FromPage() const { return range_.FromPage(); }
    void SetFromPage(int v) { range_.SetFromPage(v); }
    int16_t ToPage() const { return range_.ToPage(); }
    void SetToPage(int v) { range_.SetToPage(v); }

    // True when the user confirmed.
    bool ShowPrinter(QWidget* owner = nullptr);

    // The installed printer to make current for the name chosen in the
    // dialog: empty when the choice is the current printer or is not
    // installed. Names are compared whole, without regard to case.
    static QString PrinterToMakeCurrent(const QString& chosen, const QString& current,
                                        const QStringList& installed);

private:
    PrintPageRange range_;
};

}  // namespace kvx
