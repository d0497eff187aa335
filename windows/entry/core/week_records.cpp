/*
 * Turns a global week number into that week's run of records in its season file, and supports
 * windows that later save one of those games. LocateWeek reads the whole file and copies the run
 * out; ReadShownRecord later rereads a single record by number and compares week and teams.
 * RefusalMessage only builds text and touches no file.
 */
#include "windows/entry/core/week_records.h"

#include "platform/values.h"
#include <cctype>
#include <optional>

namespace kvx {

FileStatus LocateWeek(const SharedTables& t, const std::filesystem::path& folder, double slot13,
                      WeekRecords& out) {
    out = WeekRecords{};
    const std::optional<SeasonWeek> sw = SeasonWeekOf(t, slot13);
    if (!sw) return {};
    out.file = SeasonFilePath(folder, sw->year);
    // Set before the read, so file and block stay filled when reading fails. Slot 5 gives block 4;
    // 2.5 rounds to 2 and gives block 1.
    out.block = static_cast<int>(RoundHalfEven(slot13)) - 1;
    std::vector<GameRecord> records;
    if (FileStatus st = ReadAllRecords(out.file, records); !st) return st;
    const WeekRange range = ScanWeekRecords(records, sw->week);
    out.first = range.first;
    out.end = range.end;
    // Record numbers count from 1 and end is exclusive: 17 and 33 copy indexes 16 to 31. The test
    // keeps a first of 0 from reaching before begin().
    if (range.end > range.first)
        out.games.assign(records.begin() + (range.first - 1), records.begin() + (range.end - 1));
    return {};
}

std::optional<GameRecord> ReadShownRecord(const ShownGame& game) {
    GameRecord rec;
    if (!ReadRecord(game.file, game.record, rec) || rec.Week != game.week || rec.HomeTeam != game.home ||
        rec.AwayTeam != game.away)
        return std::nullopt;
    return rec;
}

std::string RefusalMessage(std::string_view reason, ShownAfterRefusal shown, std::string_view shows,
                           std::string_view file, std::string_view refused) {
    // Reasons come from many places, some closed with a full stop and some
    // not ("...: Permission denied"): each ends as one sentence, never two
    // run together nor one with a doubled stop.
    std::string out(reason);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.back() != '.' && out.back() != '!' && out.back() != '?') out += '.';
    if (shown == ShownAfterRefusal::FileNow) return out;
    if (!out.empty()) out += ' ';
    if (shown == ShownAfterRefusal::Closed) {
        std::string what(refused);
        // The unsigned char cast matters because toupper is undefined for negative values other
        // than EOF.
        if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
        return out + what + " that " + std::string(file) + " refused were not saved.";
    }
    out += std::string(shows) + " what " + std::string(file) + " held when last read or saved";
    if (shown == ShownAfterRefusal::LastReadDropped) out += "; " + std::string(refused) + " it refused were dropped";
    return out + ".";
}

}  // namespace kvx
