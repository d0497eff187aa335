/*
 * Converts between the packed texts and flag words used by file, font and print dialogs and
 * ordinary strings, lists and switches. The functions share no state. DialogFilterEntryText builds
 * on ParseDialogFilter, and PackMultiFileName writes the double-null ending that
 * ParseMultiFileName looks for. The four functions that return flags add bits for their arguments
 * and clear the hook and template bits whatever the caller passed.
 */
#include "toolkit/core/dialog_filter.h"

namespace kvx {

std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = filter.find('|', start);
        // The text after the last bar is kept as a part even when empty, so an empty filter gives
        // one empty part and thus no entries.
        parts.emplace_back(filter.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<DialogFilterEntry> out;
    for (size_t i = 0; i < parts.size(); i += 2) {
        // An empty description ends the list, which also absorbs a closing bar: "Text|*.txt|"
        // gives one entry. Pairs after an empty description are ignored.
        if (parts[i].empty()) break;
        out.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : std::string()});
    }
    return out;
}

std::string DialogFilterEntryText(std::string_view filter, int index) {
    const auto entries = ParseDialogFilter(filter);
    // The index counts from 1; 0, negative or too large values give an empty text.
    if (index < 1 || index > static_cast<int>(entries.size())) return {};
    const auto& e = entries[static_cast<size_t>(index - 1)];
    // The null is inside the string, so a reader must go by its size; as a C string it would end
    // after the description.
    return e.description + '\0' + e.pattern;
}

std::string PackMultiFileName(std::string_view folder, const std::vector<std::string>& names) {
    std::string out;
    if (names.size() == 1) {
        out = folder;
        // A separator is added only if the folder lacks one, and an empty folder gets none, so the
        // bare name stays as it is.
        if (!out.empty() && out.back() != '/' && out.back() != '\\') out += '/';
        out += names.front();
    } else {
        out = folder;
        for (const auto& n : names) (out += '\0') += n;
    }
    out += '\0';
    out += '\0';
    return out;
}

void ParseMultiFileName(std::string_view filename, std::string& folder, std::vector<std::string>& files, int& count) {
    // The length is given explicitly because a string_view made from the literal alone would stop
    // at the first null and be empty.
    const size_t pair = filename.find(std::string_view("\0\0", 2));
    if (pair != std::string_view::npos) {
        std::string_view body = filename.substr(0, pair);
        std::vector<std::string_view> parts;
        size_t start = 0;
        for (;;) {
            size_t nul = body.find('\0', start);
            parts.push_back(body.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
            if (nul == std::string_view::npos) break;
            start = nul + 1;
        }
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            if (folder.empty())
                folder = parts[i];
            else
                files.emplace_back(parts[i]);
        }
        files.emplace_back(parts.back());
        count = static_cast<int>(files.size());
        return;
    }
    files.assign(1, std::string());
    count = 1;
    const size_t slash = filename.find_last_of("\\/");
    // "docs/a.txt" splits into "docs" and "a.txt". A name whose only slash is its first character
    // is kept whole, with an empty folder.
    if (slash != std::string_view::npos && slash >= 1) {
        folder = filename.substr(0, slash);
        files[0] = filename.substr(slash + 1);
    } else {
        folder.clear();
        files[0] = filename;
    }
}

int OpenDialogFlags(int flags, bool fileMustExist, bool multiSelect, bool readOnly, bool hideReadOnly) {
    int f = flags & ~(ofn::EnableHook | ofn::EnableTemplate);
    // The switches only add bits: passing false does not remove a bit already present in flags.
    if (fileMustExist) f |= ofn::FileMustExist;
    if (multiSelect) f |= ofn::AllowMultiSelect;
    if (readOnly) f |= ofn::ReadOnly;
    if (hideReadOnly) f |= ofn::HideReadOnly;
    return f;
}

int SaveDialogFlags(int flags, bool overwritePrompt) {
    int f = (flags & ~(ofn::EnableHook | ofn::EnableTemplate)) | ofn::HideReadOnly;
    if (overwritePrompt) f |= ofn::OverwritePrompt;
    return f;
}

int FontDialogFlags(int flags, bool printerContextGiven, long colour, int minSize, int maxSize) {
    int f = flags;
    if (printerContextGiven) f |= cf::PrinterFonts;
    // Tests f rather than the parameter, so a PrinterFonts bit that came in through flags also
    // keeps ScreenFonts from being added.
    if (!(f & cf::PrinterFonts)) f |= cf::ScreenFonts;
    if (colour != 0) f |= cf::Effects;
    if (minSize != 0 || maxSize != 0) f |= cf::LimitSize;
    f &= ~(cf::EnableHook | cf::EnableTemplate | cf::Apply);
    return f | cf::InitToLogFont;
}

PrintDialogSwitches PrintSwitchesFromFlags(int flags) {
    PrintDialogSwitches s;
    // Page numbers and the print-to-file box are read from the absence of a bit, so flags of 0
    // give true for both.
    s.disablePageNumbers = !(flags & pd::PageNums);
    s.disableSelection = (flags & pd::NoSelection) != 0;
    s.showPrintToFile = !(flags & pd::HidePrintToFile);
    s.disablePrintToFile = (flags & pd::DisablePrintToFile) != 0;
    s.printToFile = (flags & pd::PrintToFile) != 0;
    s.collate = (flags & pd::Collate) != 0;
    s.noWarning = (flags & pd::NoWarning) != 0;
    // The range is not derived from flags. At 0 PrintDialogFlags adds no range bit; 1 adds
    // PageNums and 2 adds Selection.
    s.printRange = 0;
    return s;
}

int PrintDialogFlags(int flags, const PrintDialogSwitches& s) {
    // Starting from flags means that clearing a switch does not clear its bit if flags already
    // holds it.
    int f = flags;
    if (s.disablePageNumbers) f |= pd::NoPageNums;
    if (s.disableSelection) f |= pd::NoSelection;
    if (s.printToFile) f |= pd::PrintToFile;
    if (!s.showPrintToFile) f |= pd::HidePrintToFile;
    if (s.disablePrintToFile) f |= pd::DisablePrintToFile;
    if (s.noWarning) f |= pd::NoWarning;
    if (s.collate) f |= pd::Collate;
    f |= pd::UseDevModeCopies | pd::ReturnDC;
    if (s.printRange == 1) f |= pd::PageNums;
    if (s.printRange == 2) f |= pd::Selection;
    return f & ~(pd::EnablePrintHook | pd::EnablePrintTemplate | pd::EnableSetupHook | pd::EnableSetupTemplate);
}

}  // namespace kvx
