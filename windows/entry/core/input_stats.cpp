/*
 * Converts a game record to the texts of the entry boxes and back, copies a saved game into the
 * shared tables and prints a week's box scores. One table of boxes ties each box number to a
 * record field. Showing, saving and refusing a game all go through it, so they agree on order and
 * type. A save reads the texts into a copy of the record and hands it over only when every box was
 * accepted. Key filtering is a first sieve for typed characters, while the save decides whether a
 * whole text is valid.
 */
#include "windows/entry/core/input_stats.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/values.h"
#include "season/loader.h"
#include "season/teams.h"

namespace kvx {

namespace {

using R = GameRecord;

// A separator may lie outside ASCII and then takes several bytes, so it is handled as a string.
std::string Utf8Of(char32_t c) {
    std::string out;
    Utf8Append(out, c);
    return out;
}

// Changes the first match only, which is enough for a number with one separator: with a comma as
// separator, "1,234,5" becomes "1.234,5". An empty `from` is turned away, since it would match at
// the start and insert `to` there.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
    if (from == to || from.empty()) return text;
    if (const size_t at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The limits in these texts must follow the conversions in ApplyEntry, which decide what is really
// refused. A date has no range, so it leaves the switch for the shared format message.
std::string RangeMessage(const StatBox& box) {
    const std::string name = box.caption;
    switch (box.kind) {
        case BoxKind::Byte: return name + ": a whole number from 0 to 255";
        case BoxKind::Int16: return name + ": a whole number from -32768 to 32767";
        case BoxKind::Money:
            return name + ": a number from -" + std::to_string(kMaxLinePoints) + " to " + std::to_string(kMaxLinePoints);
        case BoxKind::Date: break;
    }
    return kDateFormatMessage;
}

}  // namespace

// A box's position here is its number everywhere: in the entry's texts, in the box an error points
// to and in the key filter, which takes box 0 for the date. Moving a row therefore moves the box.
// The kind must match the type of the field, because conversion goes by the type and the refusal
// message by the kind.
const std::array<StatBox, kStatBoxCount>& StatBoxes() {
    using K = BoxKind;
    static const std::array<StatBox, kStatBoxCount> boxes = {{
        {"Date", &R::Date, K::Date, false, "Date"},
        {"Line", &R::Line, K::Money, false, "Line"},
        {"OU", &R::OU, K::Money, false, "Total"},
        {"AScore", &R::AScore, K::Byte, false, "Away Score"},
        {"AFD", &R::AFD, K::Byte, false, "Away First Downs"},
        {"ARA", &R::ARA, K::Byte, false, "Away Rushing Attempts"},
        {"ARY", &R::ARY, K::Int16, false, "Away Rushing Yards"},
        {"APY", &R::APY, K::Int16, false, "Away Passing Yards"},
        {"APA", &R::APA, K::Byte, false, "Away Pass Attempts"},
        {"APC", &R::APC, K::Byte, false, "Away Completions"},
        {"AInt", &R::AInt, K::Byte, false, "Away Interceptions"},
        {"ARetY", &R::ARetY, K::Int16, false, "Away Return Yards"},
        {"AFum", &R::AFum, K::Byte, false, "Away Fumbles"},
        {"AFumL", &R::AFumL, K::Byte, false, "Away Fumbles Lost"},
        {"ASk", &R::ASk, K::Byte, false, "Away Sacks"},
        {"ASkY", &R::ASkY, K::Int16, false, "Away Sack Yards"},
        {"APen", &R::APen, K::Byte, false, "Away Penalties"},
        {"APenY", &R::APenY, K::Int16, false, "Away Penalty Yards"},
        {"ATOPM", &R::ATOPM, K::Byte, true, "Away Possession Minutes"},
        {"ATOPS", &R::ATOPS, K::Byte, true, "Away Possession Seconds"},
        {"HScore", &R::HScore, K::Byte, false, "Home Score"},
        {"HFD", &R::HFD, K::Byte, false, "Home First Downs"},
        {"HRA", &R::HRA, K::Byte, false, "Home Rushing Attempts"},
        {"HRY", &R::HRY, K::Int16, false, "Home Rushing Yards"},
        {"HPY", &R::HPY, K::Int16, false, "Home Passing Yards"},
        {"HPA", &R::HPA, K::Byte, false, "Home Pass Attempts"},
        {"HPC", &R::HPC, K::Byte, false, "Home Completions"},
        {"HInt", &R::HInt, K::Byte, false, "Home Interceptions"},
        {"HRetY", &R::HRetY, K::Int16, false, "Home Return Yards"},
        {"HFum", &R::HFum, K::Byte, false, "Home Fumbles"},
        {"HFumL", &R::HFumL, K::Byte, false, "Home Fumbles Lost"},
        {"HSk", &R::HSk, K::Byte, false, "Home Sacks"},
        {"HSkY", &R::HSkY, K::Int16, false, "Home Sack Yards"},
        {"Hpen", &R::Hpen, K::Byte, false, "Home Penalties"},
        {"HPenY", &R::HPenY, K::Int16, false, "Home Penalty Yards"},
        {"HTOPM", &R::HTOPM, K::Byte, true, "Home Possession Minutes"},
        {"HTOPS", &R::HTOPS, K::Byte, true, "Home Possession Seconds"},
    }};
    return boxes;
}

// Judges one character without knowing the text around it. "--3" can thus be typed in any box, and
// is refused only when the game is saved. Enter is tested first, since 13 would otherwise pass as
// a control character.
KeyAction FilterKey(int index, char32_t key, const EntryLocale& locale) {
    if (key == 13) return KeyAction::NextBox;
    // Control characters edit the box; X11 gives the Delete key the text U+007F.
    if (key < 32 || key == 0x7F) return KeyAction::Pass;
    if (key >= U'0' && key <= U'9') return KeyAction::Pass;
    if (key == locale.decimalSeparator || key == U'-') return KeyAction::Pass;
    // With a comma locale whose dates use a point, "." passes in box 0 and is dropped in every
    // other box.
    if (index == 0 && key == locale.dateSeparator) return KeyAction::Pass;
    return KeyAction::Drop;
}

std::array<std::string, kStatBoxCount> BoxTexts(const GameRecord& rec, const EntryLocale& locale) {
    std::array<std::string, kStatBoxCount> out;
    const std::string sep = Utf8Of(locale.decimalSeparator);
    for (size_t i = 0; i < out.size(); ++i) {
        const StatBox& box = StatBoxes()[i];
        // The visit hands over the pointer to the box's field, and the field's type picks the
        // branch at compile time. A new field type in BoxField needs a branch here and in
        // ApplyEntry.
        std::visit(
            [&](auto member) {
                const auto& v = rec.*member;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, double>) {
                    // A locale without its own date function falls back to the fixed form, such as
                    // "09-15-2001".
                    out[i] = locale.formatDate ? locale.formatDate(v) : FormatMmDdYyyy(v);
                } else if constexpr (std::is_same_v<T, Currency>) {
                    out[i] = Replace(DoubleText(v.ToDouble()), ".", sep);
                } else {
                    // Possession times are padded, so 7 shows as "07". Byte fields go through int
                    // in both calls and come out as numbers, not as characters.
                    out[i] = box.twoDigits ? FormatNumber(static_cast<int>(v), "00") : std::to_string(v);
                }
            },
            box.field);
    }
    return out;
}

// "7,5" gives 7.5 where the comma is the decimal separator. Where it is the point, reading stops
// at the comma and gives 7.
std::optional<double> BoxNumber(std::string_view text, const EntryLocale& locale) {
    return ReadLeadingNumber(Replace(std::string(text), Utf8Of(locale.decimalSeparator), "."));
}

// Empty and "None" are settled before the lookup, because 0 is a valid answer for them, whereas a
// name that is not found must give -1.
int TeamOfText(std::string_view text) {
    if (text.empty() || text == kNoTeamText) return 0;
    const int n = TeamIndex(text);
    return n >= 0 && n < kTeamCount ? n : -1;
}

// Checks the home team, then the away team, then boxes 0 to 36, and reports the first failure
// only. The caller can put the user straight into the box that the error names.
std::optional<EntryError> ApplyEntry(const GameEntry& entry, const EntryLocale& locale, GameRecord& rec) {
    // All writing goes to this copy, so an early return leaves `rec` untouched. Starting from
    // `rec` also carries over the fields that no box shows.
    GameRecord out = rec;
    const int home = TeamOfText(entry.homeTeam), away = TeamOfText(entry.awayTeam);
    if (home < 0) return EntryError{kHomeTeamBox, "Home Team: no team is named " + QuoteForMessage(entry.homeTeam)};
    if (away < 0) return EntryError{kAwayTeamBox, "Away Team: no team is named " + QuoteForMessage(entry.awayTeam)};
    out.HomeTeam = static_cast<int16_t>(home);
    out.AwayTeam = static_cast<int16_t>(away);
    out.Byte16 = 0;
    // The flag is the reverse of the neutral-site box: -1 for a game with a home team, 0 for one
    // without.
    out.HasHomeTeam = entry.noHomeTeam ? 0 : -1;
    for (size_t i = 0; i < entry.boxes.size(); ++i) {
        const StatBox& box = StatBoxes()[i];
        const std::string& text = entry.boxes[i];
        bool ok = true;
        std::visit(
            [&](auto member) {
                auto& v = out.*member;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, double>) {
                    const std::optional<double> d = locale.parseDate ? locale.parseDate(text) : ParseDateText(text);
                    if (d) v = *d;
                    else ok = false;
                } else {
                    // A text with no number at all (pasted past the key
                    // filter, or a box emptied) would otherwise be stored as 0
                    // over the game's value without a word.
                    const std::optional<double> number = BoxNumber(text, locale);
                    if (!number) {
                        ok = false;
                        // Leaves the lambda only. The refusal reaches the loop through `ok`.
                        return;
                    }
                    // The conversions throw when a number is outside the field's type, so 256 in a
                    // byte box ends in the catch. Halves go to the even neighbour: 2.5 is stored
                    // as 2, 3.5 as 4, and -0.4 becomes 0 and is accepted.
                    try {
                        if constexpr (std::is_same_v<T, Currency>) {
                            v = Currency::FromDouble(*number);
                            // The loader would read such a line back as damage.
                            if (!PlausibleLine(v)) ok = false;
                        } else if constexpr (std::is_same_v<T, uint8_t>) {
                            v = ToByte(*number);
                        } else {
                            v = ToInt16(*number);
                        }
                    } catch (const ValueError&) {
                        ok = false;
                    }
                }
            },
            box.field);
        if (!ok) return EntryError{static_cast<int>(i), RangeMessage(box)};
    }
    // Reached only when each box was read, which makes this the single place where the caller's
    // record changes.
    rec = out;
    return std::nullopt;
}

// Blanks the fields that the window does not show in copies of both records and compares the rest.
// A field added to GameRecord later counts as shown until it is blanked here too.
bool HoldsShownGame(const GameRecord& stored, const GameRecord& shown) {
    auto boxed = [](GameRecord r) {
        r.Date = 0;  // compared by its bytes: a damaged date may be no number
        r.Byte16 = 0;
        r.Injuries = r.Psychological = r.Situation = r.Weather = 0;
        r.Comment.clear();
        return r;
    };
    // A NaN never equals itself, so comparing such a date as a number would report a change in a
    // record nobody touched.
    return std::bit_cast<uint64_t>(stored.Date) == std::bit_cast<uint64_t>(shown.Date) && boxed(stored) == boxed(shown);
}

void MirrorGame(SharedTables& t, int block, int slot, const GameRecord& rec) {
    // Negative blocks must be turned away before the sizes are worked out: -1 cast to size_t and
    // raised by 1 wraps to 0, which would pass the size test below.
    if (block < 0 || slot < 0 || slot >= kSlotsPerWeek) return;
    // The end of the block, not its start, must fit: block 2 needs three whole strides.
    const size_t games = (static_cast<size_t>(block) + 1) * kWeekStride;
    const size_t lines = (static_cast<size_t>(block) + 1) * kLineStride;
    if (games > t.Games.size() || lines > t.GameLines.size()) return;
    FillGameSlot(t, block, slot, rec);
    t.Spread(block, slot) = rec.Line.ToFloat();
    t.Total(block, slot) = rec.OU.ToFloat();
}

// The move is made first and clamped afterwards, so the ends do not wrap: with 3 games, Next from
// offset 2 gives 3 and comes back as 2. An empty week has 0 as its highest offset.
int StepOffset(int offset, Step step, int count) {
    const int highest = std::max(0, count - 1);
    switch (step) {
        case Step::First: offset = 0; break;
        case Step::Previous: offset -= 1; break;
        case Step::Next: offset += 1; break;
        case Step::Last: offset = highest; break;
    }
    return std::clamp(offset, 0, highest);
}

namespace {

// Columns count characters from 1, so column 18 begins 17 average character widths from the left.
struct PrintColumn {
    const char* heading;
    int column;
};
// The order must match the value lists in PrintBoxScores. Rushing yards come before attempts here,
// the other way round than in StatBoxes.
constexpr std::array<PrintColumn, 17> kPrintColumns = {{
    {"Team", 18}, {"OU/PL", 26}, {"Score", 34}, {"F.D.", 41}, {"RY", 47}, {"RA", 53},
    {"PY", 59}, {"PA", 64}, {"PC", 69}, {"INT", 75}, {"RET.Y", 83}, {"FUM", 90},
    {"FUM.L", 98}, {"SACK", 105}, {"SK.Y", 111}, {"PEN", 117}, {"PEN.Y", 125},
}};

// A number as the printer's print statement writes it.
std::string Printed(int64_t v) { return IntTextBlank(v) + " "; }
// The front blank stands where a minus sign would, so 48 prints as " 48 " and -12 as "-12 ".
std::string Printed(Currency v) { return DoubleTextBlank(v.ToDouble()) + " "; }

std::string Possession(uint8_t minutes, uint8_t seconds) {
    return std::to_string(minutes) + ":" + FormatNumber(static_cast<int>(seconds), "00");
}

// The text is measured in the current font, so the font must be set before the call.
void Centred(PrintSurface& p, const std::string& text) {
    p.SetCurrentX(p.ScaleWidth() / 2 - p.TextWidth(text) / 2);
    p.Print(text, true);
}

// Each value is placed at its own column, whatever the length of the one before. The possession
// time gets no position and follows the last value directly, then ends the line.
void Row(PrintSurface& p, const std::array<std::string, 17>& values, const std::string& possession) {
    for (size_t i = 0; i < values.size(); ++i) {
        p.SetCurrentX((kPrintColumns[i].column - 1) * p.AverageCharWidth());
        p.Print(values[i], false);
    }
    p.Print(possession, true);
}

}  // namespace

void PrintBoxScores(PrintSurface& p, std::string_view weekLabel, const std::vector<GameRecord>& games) {
    p.SetFontName("Arial");
    p.SetFontSize(14);
    Centred(p, "Korvex Statistics");
    p.SetFontSize(10);
    Centred(p, "Boxscores for " + std::string(weekLabel));
    p.Print("", true);

    // Bold is switched on before measuring, so that the headings are measured as they will print.
    p.SetFontBold(true);
    // The table runs past 125 characters: on a page too narrow for it at 10
    // points its font comes down until the last column fits, rather than
    // losing the last columns over the page's edge.
    const auto tableWidth = [&] {
        const double last = (kPrintColumns.back().column - 1) * p.AverageCharWidth();
        // The wider of two endings counts: the last heading with "T.O.P.", 12 characters, or the
        // longest row ending, 13. At 100 units a character the table needs 12400 + 1300 = 13700.
        return last + std::max(p.TextWidth(kPrintColumns.back().heading) + p.AverageCharWidth() + p.TextWidth("T.O.P."),
                               p.TextWidth(" -32768 99:59"));
    };
    // Half-point steps stop at 4 points even if the table still does not fit. The rows keep the
    // size found here.
    for (double size = 10; size > 4 && tableWidth() > p.ScaleWidth();) p.SetFontSize(size -= 0.5);
    for (const PrintColumn& c : kPrintColumns) {
        p.SetCurrentX((c.column - 1) * p.AverageCharWidth());
        p.Print(c.heading, false);
    }
    // The rows write the time of possession straight after the penalty yards,
    // so its heading follows that column's heading, a blank apart.
    p.SetCurrentX(p.CurrentX() + p.AverageCharWidth());
    p.Print("T.O.P.", true);

    // The away row shows the total and the home row the line, hence the shared heading "OU/PL".
    for (const GameRecord& g : games) {
        p.SetFontBold(false);
        Row(p,
            {TeamName(g.AwayTeam), Printed(g.OU), Printed(g.AScore), Printed(g.AFD), Printed(g.ARY),
             Printed(g.ARA), Printed(g.APY), Printed(g.APA), Printed(g.APC), Printed(g.AInt),
             Printed(g.ARetY), Printed(g.AFum), Printed(g.AFumL), Printed(g.ASk), Printed(g.ASkY),
             Printed(g.APen), Printed(g.APenY)},
            Possession(g.ATOPM, g.ATOPS));
        Row(p,
            {TeamName(g.HomeTeam), Printed(g.Line), Printed(g.HScore), Printed(g.HFD), Printed(g.HRY),
             Printed(g.HRA), Printed(g.HPY), Printed(g.HPA), Printed(g.HPC), Printed(g.HInt),
             Printed(g.HRetY), Printed(g.HFum), Printed(g.HFumL), Printed(g.HSk), Printed(g.HSkY),
             Printed(g.Hpen), Printed(g.HPenY)},
            Possession(g.HTOPM, g.HTOPS));
        p.Print("", true);
    }
    p.EndDoc();
}

}  // namespace kvx
