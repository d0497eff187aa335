/*
 * Moves values between the window's box texts, the formula slots and lines of text, in three
 * strands. For a save, TakeColumn fills the slots that SaveFormulaFile writes. For the report,
 * AllFormulasRun::Run loads one file after another into the shared FormulaSettings, adds the lines
 * describing it and calls the engine, whose Progress callback appends the record to the same
 * report and moves the bar. For templates, TemplateLine and ParseTemplate depend on one numbering
 * of the fields, so a field moved in one must move in the other, and week ranges are left to
 * TemplateWeek.
 */
#include "windows/tester/core/tester_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/formula_file.h"
#include "engine/number_text.h"
#include "output/core/replace_file.h"
#include "platform/values.h"

namespace kvx::tester {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Slots are floats, so the parsed number is narrowed here; an empty box gives 0.
float Number(const std::string& text) { return static_cast<float>(LeadingNumber(text)); }

// The word groups of one line: each slot that rounds to 1 adds its words.
std::optional<std::string> WordLine(const FormulaVector& f, std::string_view lead,
                                    std::initializer_list<std::pair<int, const char*>> words) {
    bool any = false;
    std::string line(lead);
    for (const auto& [slot, text] : words) {
        const double v = RoundHalfEven(f[static_cast<size_t>(slot)]);
        // Any nonzero value keeps the line, even one that adds no words: a lone slot of 3 gives
        // just the lead, while 0.5 rounds to 0 and gives no line.
        if (v != 0) any = true;
        if (v == 1) line += text;
    }
    if (!any) return std::nullopt;
    return line;
}

}  // namespace

// ---------------------------------------------------------------- saving

std::optional<std::string> SaveFormulaName(std::string_view answer) {
    if (answer.empty()) return std::nullopt;
    std::string name(answer);
    // The comparison is case-sensitive, so "Best13.FLA" becomes "Best13.FLA.fla".
    if (!name.ends_with(".fla")) name += ".fla";
    return name;
}

// Writes slots 0 to 9, 11, 12 and 16 and leaves the others as the caller had them. Boxes 9 to 11
// are not read.
void TakeColumn(const FormulaBoxes& c, bool seasonToDate, bool discardHighLow, bool powerRatings,
                FormulaVector& f, FormulaFileTexts* texts) {
    // {slot, box}: boxes 5 and 6 cross.
    static constexpr std::pair<size_t, size_t> kFromBox[] = {{0, 2}, {1, 0}, {2, 1}, {3, 3}, {4, 4},
                                                             {5, 6}, {6, 5}, {7, 7}, {8, 8}, {9, 12}};
    // Clears the whole array first, so a slot that gets no text here cannot show one from an
    // earlier call.
    if (texts) texts->fill({});
    for (const auto& [slot, box] : kFromBox) {
        // The rolling box is skipped altogether for season-to-date: slot 9 becomes 0 and its text
        // stays empty, whatever the box shows.
        if (slot == 9 && seasonToDate) {
            f[9] = 0.0f;
            continue;
        }
        f[slot] = Number(c[box]);
        if (!texts) continue;
        const std::string& typed = c[box];
        // Only the quoted text is trimmed of blanks and tabs; " 1e7 " is kept as "1e7". A box of
        // blanks alone finds no first character and leaves its text empty.
        const size_t b = typed.find_first_not_of(" \t");
        if (b != std::string::npos) (*texts)[slot] = typed.substr(b, typed.find_last_not_of(" \t") - b + 1);
    }
    f[11] = discardHighLow ? 1.0f : 0.0f;
    f[12] = seasonToDate ? 1.0f : 0.0f;
    f[16] = powerRatings ? 1.0f : 0.0f;
}

bool SaveFormulaFile(const std::filesystem::path& path, const FormulaVector& formula, FileFailure* failure) {
    rich::FileError error;
    if (rich::ReplaceFile(path.string(), FormulaFileLine(formula, 21), error)) return true;
    // Filled only when the write fails and the caller passed a pointer; on success the caller's
    // value is untouched.
    if (failure) *failure = FileFailure{error.number, error.description};
    return false;
}

// ---------------------------------------------------------------- report

std::string ReportTitle(std::string_view weekText, double today) {
    return "Korvex All Formula Report for " + std::string(weekText) + " - Printed:" + FormatMmDdYyyy(today);
}

std::string ReportName(std::string_view fileName) {
    // Without a dot, find gives npos and substr then takes the whole name; "a.b.fla" gives "a".
    return std::string(fileName.substr(0, fileName.find('.')));
}

std::string SignedForm(float value) {
    std::string s = FloatTextBlank(value);
    // Drops the zero after the sign position, so " 0.5" becomes " .5" and "-0.5" becomes "-.5". A
    // plain " 0" is too short to match and stays.
    if (s.size() > 2 && s[1] == '0' && s[2] == '.') s.erase(1, 1);
    return s;
}

std::string ValuesLine(const FormulaVector& f) {
    // Pairs of slot and cell width in the order of the report header, which is why slot 6 comes
    // before slot 5.
    static constexpr std::array<std::pair<int, int>, 9> kCells = {
        {{0, 5}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {6, 7}, {5, 6}, {7, 6}, {8, 7}}};
    std::string line;
    for (const auto& [slot, width] : kCells) {
        const float v = f[static_cast<size_t>(slot)];
        // The padding is measured on the signed form but the ordinary text is printed. For 0.5 in
        // a cell of 6, " .5" has 3 characters, so "0.5" is followed by 3 blanks.
        const int blanks = width - static_cast<int>(SignedForm(v).size());
        // A value too wide for its cell still stands apart from the next.
        line += FloatText(v) + std::string(static_cast<size_t>(blanks < 0 ? 1 : blanks), ' ');
    }
    line += f[9] == 0 ? std::string("STD") : SignedForm(f[9]);
    return line;
}

std::optional<std::string> OptionsLine(const FormulaVector& f) {
    return WordLine(f, "Options: ",
                    {{10, "Separate Home/Away  "},
                     {11, "Discard High/Low  "},
                     {15, "Include Other Factors  "},
                     {16, "Power Ratings  "},
                     {17, "No Line  "}});
}

std::optional<std::string> PickFilterLine(const FormulaVector& f) {
    return WordLine(f, "Optimized for: ",
                    {{18, "Home Games  "},
                     {19, "Away Games  "},
                     {20, "Favorites  "},
                     {21, "Underdogs  "},
                     {22, "Overs  "},
                     {23, "Unders  "}});
}

BarUpdate AllFormulasBar(int done, int count) {
    // The cast comes before the division to keep the fraction: 1 of 3 gives 33.33, not 0. A count
    // of 0 is taken as 100, which avoids dividing by zero.
    const double share = count > 0 ? static_cast<double>(done) / count * 100.0 : 100.0;
    BarUpdate u;
    u.setValue = true;
    u.value = static_cast<int>(RoundHalfEven(share));
    u.caption = "Progress " + FormatNumber(share, "0.0") + "% Completed";
    // Tests the rounded value, after the caption has been made, and replaces both.
    if (u.value >= 100) {
        u.caption = "Progress";
        u.value = 0;
    }
    return u;
}

// Works member by member, so a table added to SharedTables reaches the copy only if it gets a line
// here.
void CopyTables(const SharedTables& from, SharedTables& to) {
    to.Games = from.Games;
    to.GameLines = from.GameLines;
    to.SeasonStart = from.SeasonStart;
    to.WeekCount = from.WeekCount;
    to.TeamNames = from.TeamNames;
    to.TeamConference = from.TeamConference;
    to.FormulaSettings = from.FormulaSettings;
    to.ConfRatings = from.ConfRatings;
    to.SaveLimits = from.SaveLimits;
    to.SeasonYear = from.SeasonYear;
    to.WeekFirstRecord = from.WeekFirstRecord;
    to.WeekEndRecord = from.WeekEndRecord;
    to.CurrentGameOffset = from.CurrentGameOffset;
    to.WeekLabels = from.WeekLabels;
    to.ConferenceCodes = from.ConferenceCodes;
    to.CurrentFormulaName = from.CurrentFormulaName;
    to.SuppressRefresh = from.SuppressRefresh;
}

AllFormulasRun::AllFormulasRun(DEZarirar& engine, SharedTables& tables, const std::atomic<bool>& stop)
    : engine_(engine), tables_(tables), stop_(stop) {}

// Called by the engine through the callback that Run installs. Only a report of 100 percent or
// more with a result text counts as a finished formula; interim calls and calls outside a test
// change nothing.
void AllFormulasRun::Progress(const std::string& percent, const std::string& result) {
    if (!AllFormRunning) return;
    if (LeadingNumber(percent) < 100 || result.empty()) return;
    ++AllFormDone;
    report_ += result;
    report_ += kCrLf;
    if (bar_) bar_(AllFormulasBar(AllFormDone, AllFormCount));
}

std::string AllFormulasRun::Run(const AllFormulasJob& job, const std::function<void(const BarUpdate&)>& bar) {
    bar_ = bar;
    stopped_ = false;
    formulaTo_ = job.formulaTo;
    report_ = job.title;
    report_ += kCrLf;
    report_ += kCrLf;
    // The callback captures this object, so it is removed again before Run returns; the engine is
    // owned elsewhere and can outlive the run.
    engine_.Progress = [this](const FormulaRecord&, const FormulaRecord&, const std::string& percent,
                              const std::string& result) { Progress(percent, result); };
    // The counters are 16 bits wide, so a list longer than 32767 names is cut there instead of
    // overflowing.
    AllFormCount = static_cast<int16_t>(std::min<size_t>(job.names.size(), INT16_MAX));
    AllFormDone = 0;
    FormulaVector& fs = tables_.FormulaSettings;
    for (int i = 0; i < AllFormCount; ++i) {
        // The flag is read here between formulas, before the next name goes into the report, so a
        // stopped run shows no heading for a formula it did not start.
        if (stop_.load()) {
            stopped_ = true;
            if (bar_) bar_(BarUpdate{true, 0, "Stopped"});
            break;
        }
        const std::string& name = job.names[static_cast<size_t>(i)];
        // One vector serves every formula, so it is cleared first; otherwise a file with fewer
        // fields would keep values of the formula before it. The window's options go in before the
        // read, so what the file supplies is written over them.
        fs.fill(0);
        fs[24] = -1;
        fs[12] = job.seasonToDate;
        fs[15] = job.otherFactors;
        report_ += ReportName(name);
        report_ += kCrLf;
        // A file that is no formula is not tested: a record for it would be
        // the record of a formula nobody saved.
        const FormulaReadResult read = ReadFormulaFile(job.folder / name, fs, 21);
        if (read != FormulaReadResult::Ok) {
            report_ += read == FormulaReadResult::InvalidFormat ? std::string(kInvalidFormatMessage)
                                                                : "The formula file could not be read.";
            report_ += kCrLf;
            continue;
        }
        report_ += kReportHeader;
        report_ += kCrLf;
        report_ += ValuesLine(fs);
        report_ += kCrLf;
        // A stored -1 would count as nonzero in OptionsLine and print a bare "Options: ", so it
        // becomes 0 before the lines are made.
        if (fs[10] == -1) fs[10] = 0;
        for (const auto& line : {OptionsLine(fs), PickFilterLine(fs)})
            if (line) {
                report_ += *line;
                report_ += kCrLf;
            }
        report_ += kReportWeekHeader;
        report_ += kCrLf;
        // Slots 0 to 21 of both bounds become equal, so the range spans just this formula. Slot 13
        // is set after the copy because it alone differs: it holds the weeks, turned from list
        // positions counted from 0 into numbers counted from 1.
        std::copy(fs.begin(), fs.begin() + 22, formulaTo_.begin());
        fs[13] = static_cast<float>(job.beginWeek + 1);
        formulaTo_[13] = static_cast<float>(job.endWeek + 1);
        AllFormRunning = true;
        // A separate copy, so the argument does not alias the FormulaSettings in the engine's
        // tables.
        const FormulaVector from = fs;
        const bool ran = engine_.TestFormulas(false, 0, 0, from, formulaTo_, false, tables_.SaveLimits, true, false);
        AllFormRunning = false;
        // Progress adds the record during the test; after a refusal the engine's message goes
        // below the week header instead.
        if (!ran) {
            report_ += engine_.LastError();
            report_ += kCrLf;
        }
    }
    engine_.Progress = nullptr;
    bar_ = nullptr;
    // Moves the text out of the member, which the next Run assigns afresh from its title.
    return std::move(report_);
}

// ---------------------------------------------------------------- templates

std::string TemplateFileName(std::string_view chosen) {
    // A name shorter than three characters is taken whole, so the start position cannot wrap below
    // 0.
    std::string last(chosen.substr(chosen.size() >= 3 ? chosen.size() - 3 : 0));
    for (char& c : last) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return last == "ftp" ? std::string(chosen) : std::string(chosen) + ".ftp";
}

// Rows 1 to 9 go to fields 2 to 10 (from) and 11 to 19 (to); row 0 is not written. Fields 20 to
// 23, 30 to 32 and 45 stay empty but keep their commas, so the numbering holds.
std::string TemplateLine(const TemplateFields& t) {
    std::array<std::string, kTemplateFields> f{};
    f[0] = t.rolling[0];
    f[1] = t.rolling[1];
    for (size_t n = 1; n <= 9; ++n) {
        f[1 + n] = t.from[n];
        f[10 + n] = t.to[n];
    }
    const int checks[6] = {t.home, t.away, t.favorites, t.underdogs, t.weekly, t.quick};
    for (size_t k = 0; k < 6; ++k) f[24 + k] = std::to_string(checks[k]);
    f[33] = std::to_string(t.singleGame);
    f[34] = std::to_string(t.homeTeam);
    f[35] = std::to_string(t.awayTeam);
    f[36] = std::to_string(t.saveFormulas);
    for (size_t k = 0; k < 4; ++k) f[37 + k] = t.limits[k];
    f[41] = t.sortByUnit ? "True" : "False";
    f[42] = t.sortByWin ? "True" : "False";
    f[43] = std::to_string(t.beginWeek);
    f[44] = std::to_string(t.endWeek);
    std::string line(14, ' ');
    for (size_t k = 0; k < f.size(); ++k) {
        if (k > 0) line += ',';
        line += f[k];
    }
    line += kCrLf;
    return line;
}

TemplateParse ParseTemplate(std::string_view bytes, int homeTeams, int awayTeams) {
    TemplateParse r;
    std::string_view line = bytes.substr(0, bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    // Empty fields are kept, and even an empty line yields one field, so positions match the
    // numbering of TemplateLine.
    std::vector<std::string> f;
    for (size_t start = 0;;) {
        const size_t comma = line.find(',', start);
        f.emplace_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    auto fail = [&r](int field, std::string problem) {
        r.badField = field;
        r.problem = std::move(problem);
        return r;
    };
    // Must come before any indexing below. Field 45 is never read, so 45 fields are enough; the
    // count doubles as the index of the first missing field.
    if (f.size() < kTemplateFields - 1)
        return fail(static_cast<int>(f.size()), "the line ends after " + std::to_string(f.size()) + " fields");
    auto whole = [&](int k, int& out) {
        double v = 0;
        // NaN passes the size comparison, so finiteness is tested separately. The bounds also keep
        // the cast to int defined; halves round to even, so "2.5" gives 2.
        if (!engine::ParseNumber(f[static_cast<size_t>(k)], v) || !std::isfinite(v) || std::fabs(v) > 32767)
            return false;
        out = static_cast<int>(RoundHalfEven(v));
        return true;
    };
    TemplateFields t;
    t.rolling = {f[0], f[1]};
    for (size_t n = 1; n <= 9; ++n) {
        t.from[n] = f[1 + n];
        t.to[n] = f[10 + n];
    }
    int* checks[8] = {&t.home, &t.away, &t.favorites, &t.underdogs, &t.weekly, &t.quick, &t.singleGame,
                      &t.saveFormulas};
    const int checkFields[8] = {24, 25, 26, 27, 28, 29, 33, 36};
    for (size_t k = 0; k < 8; ++k) {
        const int field = checkFields[k];
        if (!whole(field, *checks[k]) || *checks[k] < 0 || *checks[k] > 2)
            return fail(field, QuoteForMessage(f[static_cast<size_t>(field)]) + " is no check value (0, 1 or 2)");
    }
    // The upper bound is the entry count: with 10 teams, -1 to 9 pass and 10 fails.
    const std::pair<int*, int> teams[2] = {{&t.homeTeam, homeTeams}, {&t.awayTeam, awayTeams}};
    for (int k = 0; k < 2; ++k) {
        const int field = 34 + k;
        if (!whole(field, *teams[k].first) || *teams[k].first < -1 || *teams[k].first >= teams[k].second)
            return fail(field, QuoteForMessage(f[static_cast<size_t>(field)]) + " is no team of the list");
    }
    for (size_t k = 0; k < 4; ++k) t.limits[k] = f[37 + k];
    bool* sorts[2] = {&t.sortByUnit, &t.sortByWin};
    for (int k = 0; k < 2; ++k) {
        const std::string& s = f[static_cast<size_t>(41 + k)];
        std::string lower = s;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        double v = 0;
        // Accepts the words in any case, or a number, where anything but 0 means true.
        if (lower == "true" || lower == "false") {
            *sorts[k] = lower == "true";
        } else if (engine::ParseNumber(s, v)) {
            *sorts[k] = v != 0;
        } else {
            return fail(41 + k, QuoteForMessage(s) + " is neither True nor False");
        }
    }
    if (!whole(43, t.beginWeek)) return fail(43, QuoteForMessage(f[43]) + " is no week number");
    if (!whole(44, t.endWeek)) return fail(44, QuoteForMessage(f[44]) + " is no week number");
    // Set only after every check has passed, so a failed parse hands out no partly filled fields.
    r.fields = t;
    return r;
}

int TemplateWeek(int field, int lastIndex, int fallback) {
    return field >= 0 && field <= lastIndex ? field : fallback;
}

}  // namespace kvx::tester
