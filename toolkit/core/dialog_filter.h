#pragma once
// The text rules of the file, font and print dialogs that need no window: the
// "|" separated filter, the multi-selection result, and the flag words each
// dialog is given.
#include <string>
#include <string_view>
#include <vector>

namespace kvx {

struct DialogFilterEntry {
    std::string description, pattern;
};

// "Text Files|*.txt|All Files|*.*" -> two entries. Only "|" separates: a ":" in
// a description or a drive letter in a pattern stays where it is. A trailing
// description without a pattern makes an entry with an empty pattern; the list
// ends at the first empty description.
std::vector<DialogFilterEntry> ParseDialogFilter(std::string_view filter);

// The chosen entry as the dialogs report it back: description, NUL, pattern.
// Empty when index (1-based) names no entry.
std::string DialogFilterEntryText(std::string_view filter, int index);

// The result of a multi-selection: the folder, NUL, each name followed by NUL,
// and one more NUL; a single chosen file comes back as its full path and two
// NULs. Nothing is cut, however long the names are.
std::string PackMultiFileName(std::string_view folder, const std::vector<std::string>& names);

// Splits a file name from the file dialogs into folder and names: a packed
// multi-selection (see above) or a plain path ("\" or "/" separated). For a
// packed selection, names are appended to what files holds, and the folder
// part is taken as the folder only while folder is empty. count is the number
// of entries of files afterwards.
void ParseMultiFileName(std::string_view filename, std::string& folder, std::vector<std::string>& files,
                        int& count);

// Flag bits of the open and save dialogs.
namespace ofn {
inline constexpr int ReadOnly = 0x1, OverwritePrompt = 0x2, HideReadOnly = 0x4, EnableHook = 0x20,
                     EnableTemplate = 0x40, AllowMultiSelect = 0x200, ExtensionDifferent = 0x400,
                     FileMustExist = 0x1000, Explorer = 0x80000;
}
namespace cf {
inline constexpr int ScreenFonts = 0x1, PrinterFonts = 0x2, EnableHook = 0x8, EnableTemplate = 0x10,
                     InitToLogFont = 0x40, Effects = 0x100, Apply = 0x200, LimitSize = 0x2000;
}
namespace pd {
inline constexpr int Selection = 0x1, PageNums = 0x2, NoSelection = 0x4, NoPageNums = 0x8, Collate = 0x10,
                     PrintToFile = 0x20, PrintSetup = 0x40, NoWarning = 0x80, ReturnDC = 0x100,
                     EnablePrintHook = 0x1000, EnableSetupHook = 0x2000, EnablePrintTemplate = 0x4000,
                     EnableSetupTemplate = 0x8000, UseDevModeCopies = 0x40000, DisablePrintToFile = 0x80000,
                     HidePrintToFile = 0x100000;
}

int OpenDialogFlags(int flags, bool fileMustExist, bool multiSelect, bool readOnly, bool hideReadOnly);
int SaveDialogFlags(int flags, bool overwritePrompt);
// printerContext: whether a printer device context is used (given by the
// caller, or taken from the current printer for printer fonts).
int FontDialogFlags(int flags, bool printerContextGiven, long colour, int minSize, int maxSize);

struct PrintDialogSwitches {
    bool disablePageNumbers = false, disableSelection = false, showPrintToFile = true,
         disablePrintToFile = false, printToFile = false, collate = false, noWarning = false;
    int printRange = 0;  // 0 all pages, 1 page numbers, 2 selection
};
// The switches a property object's flag word stands for.
PrintDialogSwitches PrintSwitchesFromFlags(int flags);
int PrintDialogFlags(int flags, const PrintDialogSwitches& s);

}  // namespace kvx
