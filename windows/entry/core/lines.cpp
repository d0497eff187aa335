#include "windows/entry/core/lines.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "season/teams.h"

namespace kvx {

namespace {

struct ColumnSpec {
    const char* key;
    int alignment;
    double share;  // of the grid's width; 0 keeps the grid's default width
    bool visible;
};
constexpr ColumnSpec kColumns[] = {
    {"Home Team", 0, 0.30, true},
    {"Line", 2, 0.16, true},
    {"Total", 2, 0.17, true},
    {"Away Team", 0, 0.30, true},
    {"Count", 0, 0, false},
};

std::string TeamText(const SharedTables& t, int team, std::string& conference) {
    // A damaged record may name no team; its row still shows, with blanks.
    if (team < 0 || team >= kTeamCount) {
        conference.clear();
        return " ()";
    }
    conference = t.TeamConference[static_cast<size_t>(team)];
    return t.TeamNames[static_cast<size_t>(team)] + " (" + conference + ")";
}

// A game as messages name it, away team first, by the names the rows show.
std::string Matchup(const SharedTables& t, const GameRecord& g) {
    auto name = [&](int team) {
        return team >= 0 && team < kTeamCount ? t.TeamNames[static_cast<size_t>(team)] : std::to_string(team);
    };
    return name(g.AwayTeam) + "@" + name(g.HomeTeam);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a saved cell holds as the game's value: nothing is 0.
Currency CellCurrency(const GridValue& v) {
    if (v.IsNumber()) return Currency::FromDouble(v.Number());
    if (v.IsText()) {
        if (std::optional<Currency> c = ParseLineEntry(v.TextValue(), ".")) return *c;
        return Currency::FromDouble(LeadingNumber(v.TextValue()));
    }
    return Currency{};
}

}  // namespace

void AddLinesColumns(GridModel& grid, double twipsPerPixel) {
    const double pixels = grid.Width() / twipsPerPixel;
    for (const ColumnSpec& c : kColumns) {
        const int width = c.share > 0 ? static_cast<int>(RoundHalfEven(pixels * c.share)) : -1;
        grid.AddColumn(c.key, c.key, c.alignment, -1, width, c.visible);
    }
}

int LinesRowHeight(double screenHeight) { return static_cast<int>(RoundHalfEven(screenHeight / 450.0)); }

void FillLinesRows(GridModel& grid, const SharedTables& t, const WeekRecords& week, int rowHeight,
                   bool overPicture) {
    grid.Clear();
    for (int n = 1; n <= week.Count(); ++n) {
        const GameRecord& g = week.games[static_cast<size_t>(n - 1)];
        if (grid.Rows() < n) grid.AddRow(true, rowHeight);
        const int64_t back = overPicture ? -1 : (grid.Rows() % 2 == 1 ? kLinesOddRow : kLinesEvenRow);
        std::string homeConf, awayConf;
        const std::string home = TeamText(t, g.HomeTeam, homeConf);
        const std::string away = TeamText(t, g.AwayTeam, awayConf);
        grid.CellDetails(n, kLinesHome, home, kGridSingleLineEllipsis, -1, back, ConferenceColour(homeConf));
        grid.CellDetails(n, kLinesLine, g.Line.ToDouble(), kGridAlignCentre, -1, back);
        grid.CellDetails(n, kLinesTotal, g.OU.ToDouble(), kGridAlignCentre, -1, back);
        grid.CellDetails(n, kLinesAway, away, kGridSingleLineEllipsis, -1, back, ConferenceColour(awayConf));
        grid.CellDetails(n, kLinesCount, n);
    }
}

double LinesGridHeight(int rows, int rowHeight, double twipsPerPixel, double windowHeight) {
    const double want = rows * (rowHeight * twipsPerPixel) + 380;
    return std::max(0.0, std::min(want, windowHeight - 750));
}

void SortLinesByColumn(GridModel& grid, int column) {
    if (column < 1 || column > grid.Columns()) return;
    // Spreads and totals read as text would put "-10" before "-3" and "45"
    // before "7".
    const bool numeric = column == kLinesLine || column == kLinesTotal;
    grid.SortObject().Clear();
    grid.SortObject().Add(column, kSortAscending, numeric ? kSortNumeric : kSortText);
    grid.Sort();
}

std::optional<Currency> ParseLineEntry(std::string_view text, std::string_view decimalSeparator) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    std::string number;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++];
        return i - start;
    };
    size_t mantissa = digits();
    if (i < text.size()) {
        size_t sep = 0;
        if (text[i] == '.') sep = 1;
        else if (!decimalSeparator.empty() && text.substr(i, decimalSeparator.size()) == decimalSeparator)
            sep = decimalSeparator.size();
        if (sep > 0) {
            i += sep;
            number += '.';
            mantissa += digits();
        }
    }
    if (mantissa == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        number += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    try {
        const Currency c = Currency::FromDouble(value);
        // Stored, the loader would read it back as a damaged record.
        if (!PlausibleLine(c)) return std::nullopt;
        return c;
    } catch (const ValueError&) {
        return std::nullopt;
    }
}

FileStatus SaveLines(const GridModel& grid, SharedTables& t, WeekRecords& week) {
    if (week.file.empty()) return {};
    struct Entry {
        int n;  // the game's place in the week, from 1
        Currency line, total;
    };
    std::vector<Entry> entries;
    for (int row = 1; row <= grid.Rows(); ++row) {
        const GridValue& countCell = grid.CellValue(row, kLinesCount);
        if (!countCell.IsNumber()) continue;
        const int n = ToInt32(countCell.Number());
        // A row always belongs to the week it was read from; one that does not
        // is never written to a game it does not show.
        if (n < 1 || n > week.Count()) continue;
        Entry e{n, {}, {}};
        try {
            e.line = CellCurrency(grid.CellValue(row, kLinesLine));
            e.total = CellCurrency(grid.CellValue(row, kLinesTotal));
        } catch (const ValueError& error) {
            return FileStatus::Fail(FileStatus::WriteError, error.what());
        }
        // Only what was typed here is written: a row left alone must not put
        // back a line another Korvex on the same folder has stored since.
        const GameRecord& shown = week.games[static_cast<size_t>(n - 1)];
        if (e.line != shown.Line || e.total != shown.OU) entries.push_back(e);
    }
    // A week without changes writes nothing and asks nothing of the file.
    if (entries.empty()) return {};
    // The week is written whole in one replace of the season file: a kill or a
    // failure leaves every game old or every game new.
    const FileStatus st = UpdateRecords(
        week.file, [&](const std::vector<GameRecord>& stored, std::vector<NumberedRecord>& write) -> FileStatus {
            for (const Entry& e : entries) {
                const int record = week.RecordOf(e.n);
                if (record < 1 || static_cast<size_t>(record) > stored.size())
                    return RecordNotInFile(week.file, record);
                GameRecord rec = stored[static_cast<size_t>(record - 1)];
                // The file may have been rewritten since the rows were read (an
                // import, a game added, another Korvex's save): a line typed for
                // one game never lands on whichever game now holds its record
                // number, nor over a line stored meanwhile.
                const GameRecord& shown = week.games[static_cast<size_t>(e.n - 1)];
                if (rec.Week != shown.Week || rec.HomeTeam != shown.HomeTeam || rec.AwayTeam != shown.AwayTeam ||
                    rec.Line != shown.Line || rec.OU != shown.OU) {
                    return FileStatus::Fail(FileStatus::Changed,
                                            Matchup(t, shown) + " has changed in " + week.file.string() +
                                                " since the week was shown; nothing was saved. The grid now shows "
                                                "what the file holds.");
                }
                rec.Line = e.line;
                rec.OU = e.total;
                write.push_back({record, rec});
            }
            return {};
        });
    if (!st) return st;
    for (const Entry& e : entries) {
        GameRecord& shown = week.games[static_cast<size_t>(e.n - 1)];
        shown.Line = e.line;
        shown.OU = e.total;
        // The tables hold 66 games a week; a longer week's extra games live in
        // the file only.
        const int slot = e.n - 1;
        if (week.block >= 0 && slot < kSlotsPerWeek) {
            const size_t g = static_cast<size_t>(week.block) * kLineStride + static_cast<size_t>(slot) * 2;
            if (g + 1 < t.GameLines.size()) {
                t.GameLines[g] = e.line.ToFloat();
                t.GameLines[g + 1] = e.total.ToFloat();
            }
        }
    }
    return {};
}

std::string LinesTitle(std::string_view weekLabel) { return "Korvex Lines for " + std::string(weekLabel); }

}  // namespace kvx
