#include "season/import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/values.h"
#include "season/game_rewrite.h"
#include "season/loader.h"
#include "season/procedures.h"
#include "season/teams.h"

namespace kvx {

namespace fs = std::filesystem;

// ---- Reading a line ----------------------------------------------------------

std::vector<std::string> SplitImportValues(std::string_view line) {
    std::vector<std::string> values;
    size_t i = 0;
    const size_t n = line.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (;;) {
        while (i < n && blank(line[i])) ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            ++i;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += line[i++];
            }
            while (i < n && line[i] != ',') ++i;  // anything after the closing quote
        } else {
            size_t start = i;
            while (i < n && line[i] != ',') ++i;
            size_t end = i;
            while (end > start && blank(line[end - 1])) --end;
            value.assign(line.substr(start, end - start));
        }
        values.push_back(std::move(value));
        if (i >= n) break;
        ++i;  // the comma
    }
    return values;
}

namespace {

enum class Kind { I16, U8, Date, Money, Flag };

struct FieldSpec {
    const char* meaning;
    Kind kind;
    int16_t GameRecord::*i16 = nullptr;
    uint8_t GameRecord::*u8 = nullptr;
    Currency GameRecord::*money = nullptr;
};

// The 43 values in the file's order.
const FieldSpec kFields[43] = {
    {"season year", Kind::I16, &GameRecord::Year},
    {"week", Kind::U8, nullptr, &GameRecord::Week},
    {"date", Kind::Date},
    {"record byte", Kind::U8, nullptr, &GameRecord::Byte16},
    {"away team", Kind::I16, &GameRecord::AwayTeam},
    {"home team", Kind::I16, &GameRecord::HomeTeam},
    {"line", Kind::Money, nullptr, nullptr, &GameRecord::Line},
    {"total", Kind::Money, nullptr, nullptr, &GameRecord::OU},
    {"away points", Kind::U8, nullptr, &GameRecord::AScore},
    {"home points", Kind::U8, nullptr, &GameRecord::HScore},
    {"away rushing yards", Kind::I16, &GameRecord::ARY},
    {"away rushing attempts", Kind::U8, nullptr, &GameRecord::ARA},
    {"away pass completions", Kind::U8, nullptr, &GameRecord::APC},
    {"away pass attempts", Kind::U8, nullptr, &GameRecord::APA},
    {"away passing yards", Kind::I16, &GameRecord::APY},
    {"away interceptions", Kind::U8, nullptr, &GameRecord::AInt},
    {"away fumbles", Kind::U8, nullptr, &GameRecord::AFum},
    {"away fumbles lost", Kind::U8, nullptr, &GameRecord::AFumL},
    {"away penalties", Kind::U8, nullptr, &GameRecord::APen},
    {"away penalty yards", Kind::I16, &GameRecord::APenY},
    {"away return yards", Kind::I16, &GameRecord::ARetY},
    {"away first downs", Kind::U8, nullptr, &GameRecord::AFD},
    {"away sacks", Kind::U8, nullptr, &GameRecord::ASk},
    {"away sack yards", Kind::I16, &GameRecord::ASkY},
    {"away possession minutes", Kind::U8, nullptr, &GameRecord::ATOPM},
    {"away possession seconds", Kind::U8, nullptr, &GameRecord::ATOPS},
    {"home rushing yards", Kind::I16, &GameRecord::HRY},
    {"home rushing attempts", Kind::U8, nullptr, &GameRecord::HRA},
    {"home pass completions", Kind::U8, nullptr, &GameRecord::HPC},
    {"home pass attempts", Kind::U8, nullptr, &GameRecord::HPA},
    {"home passing yards", Kind::I16, &GameRecord::HPY},
    {"home interceptions", Kind::U8, nullptr, &GameRecord::HInt},
    {"home fumbles", Kind::U8, nullptr, &GameRecord::HFum},
    {"home fumbles lost", Kind::U8, nullptr, &GameRecord::HFumL},
    {"home penalties", Kind::U8, nullptr, &GameRecord::Hpen},
    {"home penalty yards", Kind::I16, &GameRecord::HPenY},
    {"home return yards", Kind::I16, &GameRecord::HRetY},
    {"home first downs", Kind::U8, nullptr, &GameRecord::HFD},
    {"home sacks", Kind::U8, nullptr, &GameRecord::HSk},
    {"home sack yards", Kind::I16, &GameRecord::HSkY},
    {"home possession minutes", Kind::U8, nullptr, &GameRecord::HTOPM},
    {"home possession seconds", Kind::U8, nullptr, &GameRecord::HTOPS},
    {"line flag", Kind::Flag},
};

// A plain decimal number, the whole text; empty reads as 0.
bool ReadNumber(const std::string& text, double& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::string_view s = text;
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == ' ') return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(value);
}

}  // namespace

bool ParseStatsImportLine(std::string_view line, StatsImportLine& out, std::string& error) {
    std::vector<std::string> values = SplitImportValues(line);
    if (values.size() == 44 && values.back().empty()) values.pop_back();  // a trailing comma
    if (values.size() != 43) {
        error = "it has " + std::to_string(values.size()) + " values instead of 43";
        return false;
    }
    StatsImportLine parsed;
    parsed.record.Comment = std::string(kCommentLength, '\0');
    for (size_t i = 0; i < 43; ++i) {
        const FieldSpec& f = kFields[i];
        const std::string& text = values[i];
        auto bad = [&](const std::string& why) {
            error = "the " + std::string(f.meaning) + " " + QuoteForMessage(text) + " " + why;
            return false;
        };
        if (f.kind == Kind::Date) {
            std::optional<double> d = ParseDateText(text);
            if (!d) return bad("is not a date");
            parsed.record.Date = *d;
            continue;
        }
        double v = 0;
        if (!ReadNumber(text, v)) return bad("is not a number");
        try {
            switch (f.kind) {
                case Kind::I16: parsed.record.*f.i16 = ToInt16(v); break;
                case Kind::U8: parsed.record.*f.u8 = ToByte(v); break;
                case Kind::Money:
                    parsed.record.*f.money = Currency::FromDouble(v);
                    // Stored, such a value would make every later load add up
                    // numbers no book ever set, and overflow on the way.
                    if (!PlausibleLine(parsed.record.*f.money)) return bad("is beyond 1000 points");
                    break;
                case Kind::Flag: parsed.flag = ToInt16(v); break;
                case Kind::Date: break;
            }
        } catch (const ValueError&) {
            if (f.kind == Kind::Money) return bad("is beyond 1000 points");
            return bad(f.kind == Kind::U8 ? "does not fit (0 to 255)" : "does not fit (-32768 to 32767)");
        }
    }
    const GameRecord& r = parsed.record;
    if (r.Year < 1) return error = "the season year " + std::to_string(r.Year) + " is not a season", false;
    if (r.Week < 1) return error = "the week must be 1 or more", false;
    for (int team : {r.AwayTeam, r.HomeTeam})
        if (team < 0 || team >= kTeamCount)
            return error = "the team number " + std::to_string(team) + " is not 0 to 277", false;
    out = parsed;
    return true;
}

// ---- Game slots in memory ------------------------------------------------------

namespace {

bool SlotInside(const SharedTables& t, int64_t position) {
    if (position < 0 || position % kFieldsPerSlot != 0) return false;
    if (position + kFieldsPerSlot > static_cast<int64_t>(t.Games.size())) return false;
    const int64_t block = position / kWeekStride, slot = position % kWeekStride / kFieldsPerSlot;
    return block * kLineStride + slot * 2 + 1 < static_cast<int64_t>(t.GameLines.size());
}

void MoveSlot(SharedTables& t, int64_t to, int64_t from) {
    std::copy_n(t.Games.begin() + from, kFieldsPerSlot - 1, t.Games.begin() + to);  // field 29 stays
    auto line = [](int64_t p) { return p / kWeekStride * kLineStride + p % kWeekStride / kFieldsPerSlot * 2; };
    t.GameLines[static_cast<size_t>(line(to))] = t.GameLines[static_cast<size_t>(line(from))];
    t.GameLines[static_cast<size_t>(line(to)) + 1] = t.GameLines[static_cast<size_t>(line(from)) + 1];
}

}  // namespace

void ShiftGamesUp(SharedTables& t, const GameRecord& rec, int32_t position, int32_t lastSlot, int width) {
    if (width != kFieldsPerSlot) return;
    // Moves through the last slot, so a week with a free slot loses no game.
    for (int64_t i = lastSlot; i >= static_cast<int64_t>(position) + width; i -= width)
        if (SlotInside(t, i) && SlotInside(t, i - width)) MoveSlot(t, i, i - width);
    if (!SlotInside(t, position)) return;
    const int w = position / kWeekStride, g = position % kWeekStride / kFieldsPerSlot;
    FillGameSlot(t, w, g, rec);
    const bool hasLine = PlausibleLine(rec.Line) && PlausibleLine(rec.OU) && !(rec.Line + rec.OU).IsZero();
    t.Spread(w, g) = hasLine ? rec.Line.ToFloat() : 0.0f;
    t.Total(w, g) = hasLine ? rec.OU.ToFloat() : 0.0f;
}

bool ShiftGamesDown(SharedTables& t, int32_t position, int32_t lastSlot, int width) {
    if (!SlotInside(t, lastSlot)) return false;
    // Only whole game slots move; the last slot is closed whatever the width.
    if (width == kFieldsPerSlot) {
        if (!SlotInside(t, position) || position > lastSlot) return false;
        for (int64_t i = position; i <= static_cast<int64_t>(lastSlot) - width; i += width) MoveSlot(t, i, i + width);
    }
    const int w = lastSlot / kWeekStride, g = lastSlot % kWeekStride / kFieldsPerSlot;
    t.Game(w, g, kWeek) = 0;
    t.Game(w, g, kAwayTeam) = -1;
    t.Game(w, g, kHomeTeam) = -1;
    for (int f = 3; f <= 28; ++f) t.Game(w, g, f) = 0;
    t.Spread(w, g) = 0;
    t.Total(w, g) = 0;
    return true;
}

// ---- The import ------------------------------------------------------------------

namespace {

class Importer {
public:
    Importer(SharedTables& t, const fs::path& folder, ImportServices& s) : t_(t), folder_(folder), s_(s) {}
    ImportResult Run(const std::string& fileName);

private:
    enum class Step { Next, Stop };

    Step Line(int lineNo, const StatsImportLine& line);
    Step Insert(int lineNo, const StatsImportLine& line, const std::vector<GameRecord>& records);
    Step Remove(const StatsImportLine& line, int record, int slot);
    Step Merge(const StatsImportLine& line, GameRecord stored, int record, int slot);
    // A failure the user may go past; No ends the import.
    Step Failed(int lineNo, const std::string& description);
    // The season file's records as bytes, read once; the lines change them in
    // memory and Commit writes them back in one replace, so a kill or a full
    // disk leaves the file as it was or as the import finished it.
    FileStatus LoadSeason();
    std::vector<GameRecord> Records() const;
    std::string Encode(const GameRecord& rec) const;
    // False when the file could not be replaced; the user was told and the
    // file is as it was.
    bool Commit();
    // A team that now plays in a loaded game gets its name and conference, as
    // the loader gives them; the windows read them from the tables only.
    void NoteTeams(const GameRecord& g) {
        for (int team : {g.HomeTeam, g.AwayTeam}) {
            if (team < 0 || team >= kTeamCount) continue;
            t_.TeamNames[static_cast<size_t>(team)] = TeamName(team);
            t_.TeamConference[static_cast<size_t>(team)] = TeamConferenceCode(team, t_.SeasonYear);
        }
    }
    void ReloadIfNeeded() {
        if (!reloadNeeded_ || !s_.reloadSeasons) return;
        s_.reloadSeasons();
        result_.reloaded = true;
    }
    // The loaded week block of a week of the import's season, -1 when that
    // week is not in the tables.
    int LoadedBlock(int week) const;
    bool SeasonLoaded() const;
    std::string WeekTitle() const;
    bool Ask(const std::string& text, const std::string& title) {
        return s_.messages.Show(text, title, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
    }
    void Skip(int lineNo, const std::string& why) {
        // A hostile file of millions of bad lines must not cost a text each.
        ++result_.skippedLines;
        if (result_.skipped.size() < kMaxSkippedKept)
            result_.skipped.push_back("Line " + std::to_string(lineNo) + ": " + why);
    }

    SharedTables& t_;
    fs::path folder_;
    ImportServices& s_;
    ImportResult result_;
    int seasonYear_ = 0;
    fs::path seasonFile_;
    bool loaded_ = false, changed_ = false;
    std::string original_, records_, tail_;  // the file as read; its whole records, then a damaged tail kept as it was
    bool teamUpdate_ = false;
    bool dataPresentAnswered_ = false;
    bool weekFound_ = false;
    bool reloadNeeded_ = false;
};

std::string Matchup(int away, int home) { return TeamName(away) + " at " + TeamName(home); }

ImportResult Importer::Run(const std::string& fileName) {
    if (fileName.empty()) {
        s_.messages.Show("No File Selected!", "", MsgButtons::OK, MsgIcon::None);
        return result_;
    }
    if (!FileExists(fileName)) {
        s_.messages.Show("File " + fileName + " not found. Please make sure this file exists and then try again.",
                         "File not found", MsgButtons::OK, MsgIcon::Critical);
        return result_;
    }
    // FileExists matched the name ignoring case; open the file it found.
    const fs::path given(fileName);
    const fs::path onDisk =
        ResolveNoCase(given.parent_path().empty() ? fs::path(".") : given.parent_path(), given.filename().string());
    std::ifstream in(onDisk, std::ios::binary);
    if (!in) {
        s_.messages.Show("File " + fileName + " cannot be read.", "File not found", MsgButtons::OK, MsgIcon::Critical);
        return result_;
    }
    // The data files are named in capitals; anything else is not one of them.
    if (!WildcardMatch(fileName, "*.C01", false)) {
        s_.messages.Show("This is not a valid data file", "Invalid Format", MsgButtons::OK, MsgIcon::Exclamation);
        return result_;
    }

    // Refused before anything is read: the season file stays as it was.
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(onDisk, sizeError);
    if (!sizeError && size > kMaxImportFileBytes) {
        // Its size in whole megabytes would read "16 MB" for a file just
        // beyond the bound: the message names the bound alone.
        s_.messages.Show("The file " + fileName + " is larger than " +
                             std::to_string(kMaxImportFileBytes / (1024 * 1024)) +
                             " MB, more than any statistics file holds. Nothing was imported.",
                         "Invalid Format", MsgButtons::OK, MsgIcon::Exclamation);
        return result_;
    }

    std::string text;
    int lineNo = 0;
    for (LineRead read; (read = ReadBoundedLine(in, text, kMaxImportLineBytes)) != LineRead::End;) {
        ++lineNo;
        if (read == LineRead::TooLong) {
            Skip(lineNo, "it is longer than " + std::to_string(kMaxImportLineBytes) +
                             " characters, which no line of a statistics file is");
            continue;
        }
        if (text.find_first_not_of(" \t") == std::string::npos) continue;
        StatsImportLine line;
        std::string why;
        if (!ParseStatsImportLine(Cp1252ToUtf8(text), line, why)) {
            Skip(lineNo, why);
            continue;
        }
        if (seasonFile_.empty()) {
            seasonYear_ = line.record.Year;
            seasonFile_ = SeasonFilePath(folder_, seasonYear_);
            // Only a regular file is written to: a pipe under the name would block.
            if (const NameHolds holds = WhatNameHolds(seasonFile_); holds != NameHolds::File) {
                const bool other = holds == NameHolds::Other;
                s_.messages.Show("The season file " + seasonFile_.string() + " for the " + std::to_string(seasonYear_) +
                                     " games of this file " + (other ? "is not a file" : "was not found") +
                                     ". Nothing was imported.",
                                 other ? "Error" : "File not found", MsgButtons::OK, MsgIcon::Critical);
                result_.outcome = ImportResult::Refused;
                return result_;
            }
        } else if (line.record.Year != seasonYear_) {
            Skip(lineNo, "its season " + std::to_string(line.record.Year) + " is not the file's season " +
                             std::to_string(seasonYear_) + "; one import file holds the games of one season");
            continue;
        }
        // A refused line names no week of this import.
        if (!weekFound_) result_.week = line.record.Week;
        if (Line(lineNo, line) == Step::Stop) {
            // The changes made so far are written and stay; tables that could
            // not follow them must not outlive the import.
            result_.outcome = ImportResult::Stopped;
            if (!Commit()) result_.outcome = ImportResult::Refused;
            ReloadIfNeeded();
            // Reloaded tables must reach the active window; a reload never
            // refreshes by itself, so that a completed import refreshes once.
            if (result_.reloaded) s_.shell.RefreshActiveWindow();
            return result_;
        }
    }

    if (!Commit()) {
        result_.outcome = ImportResult::Refused;
        ReloadIfNeeded();
        if (result_.reloaded) s_.shell.RefreshActiveWindow();
        return result_;
    }
    result_.outcome = ImportResult::Completed;
    std::ostringstream msg;
    const bool clean = result_.skippedLines == 0;
    // The import ran to its end: lines it left out are listed below, but a
    // declined or unmatched line does not make the import a failure.
    msg << "Import of Week " << result_.week << " Completed";
    msg << "\r\n\r\nGames updated: " << result_.merged << "\r\nGames added: " << result_.inserted
        << "\r\nGames removed: " << result_.removed;
    if (!clean) {
        msg << "\r\nLines skipped: " << result_.skippedLines;
        const size_t shown = std::min<size_t>(result_.skipped.size(), 15);
        for (size_t i = 0; i < shown; ++i) msg << "\r\n" << result_.skipped[i];
        if (shown < static_cast<size_t>(result_.skippedLines))
            msg << "\r\n... and " << static_cast<size_t>(result_.skippedLines) - shown << " more";
    }
    s_.messages.Show(msg.str(), "Import Complete!", MsgButtons::OK, MsgIcon::Exclamation);
    ReloadIfNeeded();
    s_.shell.RefreshActiveWindow();
    return result_;
}

Importer::Step Importer::Line(int lineNo, const StatsImportLine& line) {
    if (FileStatus st = LoadSeason(); !st) return Failed(lineNo, st.message);
    const std::vector<GameRecord> records = Records();
    if (line.flag == 1) return Insert(lineNo, line, records);

    const GameRecord& in = line.record;
    const int count = static_cast<int>(records.size());
    // The week's records: from the first one of this week or later, up to the
    // first of a later week.
    int first = 0;
    std::vector<int> week;
    for (int r = 1; r <= count; ++r) {
        const int w = records[static_cast<size_t>(r - 1)].Week;
        if (w < in.Week) continue;
        if (first == 0) first = r;
        if (w > in.Week) break;
        week.push_back(r);
    }
    if (first > 0) weekFound_ = true;
    const int h = in.HomeTeam, a = in.AwayTeam;
    auto stored = [&](int r) -> const GameRecord& { return records[static_cast<size_t>(r - 1)]; };

    // A game stored with both teams of the line wins over a placeholder or a
    // game with one team in common that comes earlier in the week.
    int exact = 0;
    for (int r : week)
        if (stored(r).HomeTeam == h && stored(r).AwayTeam == a) {
            exact = r;
            break;
        }
    if (line.flag == -1) {
        if (exact == 0) {
            Skip(lineNo, "no game " + Matchup(a, h) + " is stored in week " + std::to_string(in.Week) +
                             ", so none was removed");
            return Step::Next;
        }
        return Remove(line, exact, exact - first);
    }

    auto dataPresent = [&](int r) {
        if (stored(r).HScore + stored(r).AScore == 0 || dataPresentAnswered_) return true;
        if (!Ask("This data appears to be present,\nShould I import anyway?", "Data present")) return false;
        dataPresentAnswered_ = true;
        return true;
    };
    if (exact) {
        if (!dataPresent(exact)) return Step::Stop;
        return Merge(line, stored(exact), exact, exact - first);
    }
    for (int r : week) {
        const int H = stored(r).HomeTeam, A = stored(r).AwayTeam;
        if (!(H == h || H == a || A == h || A == a || H == A)) continue;
        if (!dataPresent(r)) return Step::Stop;
        const int n = r - first + 1;
        bool merge = false;
        if (H == A) {
            if (!teamUpdate_) {
                if (!Ask("Update Team names for Bowl Games?", "Korvex")) return Step::Stop;
                teamUpdate_ = true;
                dataPresentAnswered_ = true;
            }
            merge = true;
        } else if (H == h) {
            merge = Ask("Away team names do not match!\nThe import file has " + TeamName(a) + " for game " +
                            std::to_string(n) + "\nand the stats file has " + TeamName(A) + "\nShould I overwrite?",
                        " Team Name Mismatch - " + WeekTitle());
        } else if (A == a) {
            merge = Ask("Home team names do not match!\nThe import file has " + TeamName(h) + " home for game " +
                            std::to_string(n) + "\nand the stats file has the " + TeamName(H) +
                            "\nShould I overwrite?",
                        "Team Name Mismatch - " + WeekTitle());
        } else if (A == h && H == a) {
            merge = Ask("Home and Away appear to be swapped!\nThe import file has " + TeamName(h) +
                            " at home for game " + std::to_string(n) + "\nand the stats file has " + TeamName(H) +
                            "\nShould I overwrite?",
                        "Team Name Mismatch - " + WeekTitle());
        } else {
            merge = Ask("There is a discrepancy in the schedule.\nThe import file has " + TeamName(a) + "@" +
                            TeamName(h) + " for game " + std::to_string(n) + "\nand the stats file has " +
                            TeamName(A) + "@" + TeamName(H) + "\nShould I overwrite?",
                        "Team Name Mismatch - " + WeekTitle());
        }
        if (!merge) continue;
        if (H != A) teamUpdate_ = true;
        return Merge(line, stored(r), r, r - first);
    }
    Skip(lineNo, "no stored game of week " + std::to_string(in.Week) + " was updated with " + Matchup(a, h));
    return Step::Next;
}

Importer::Step Importer::Insert(int lineNo, const StatsImportLine& line, const std::vector<GameRecord>& records) {
    const GameRecord& in = line.record;
    // After the last record of the line's week, or where that week belongs when
    // it has none yet, so the file stays sorted by week.
    int inWeek = 0, firstOfWeek = 0, position = 1;
    for (int r = 1; r <= static_cast<int>(records.size()); ++r) {
        const int w = records[static_cast<size_t>(r - 1)].Week;
        if (w == in.Week) {
            ++inWeek;
            if (firstOfWeek == 0) firstOfWeek = r;
        }
        if (w <= in.Week) position = r + 1;
    }
    if (inWeek >= kSlotsPerWeek) {
        Skip(lineNo, "week " + std::to_string(in.Week) + " already holds 66 games, so " + Matchup(in.AwayTeam, in.HomeTeam) +
                         " was not added");
        return Step::Next;
    }
    records_.insert(static_cast<size_t>(position - 1) * kRecordSize, Encode(in));
    changed_ = true;
    ++result_.inserted;

    if (!SeasonLoaded()) return Step::Next;
    const int w = LoadedBlock(in.Week);
    const int g = firstOfWeek ? position - firstOfWeek : 0;
    if (w < 0 || g >= kSlotsPerWeek) {
        reloadNeeded_ = true;  // a week the tables do not hold yet
        return Step::Next;
    }
    ShiftGamesUp(t_, in, w * kWeekStride + g * kFieldsPerSlot, WeekBlockEnd(w));
    NoteTeams(in);
    return Step::Next;
}

Importer::Step Importer::Remove(const StatsImportLine& line, int record, int slot) {
    records_.erase(static_cast<size_t>(record - 1) * kRecordSize, kRecordSize);
    changed_ = true;
    ++result_.removed;
    if (!SeasonLoaded()) return Step::Next;
    const int w = LoadedBlock(line.record.Week);
    if (w < 0 || slot < 0 || slot >= kSlotsPerWeek ||
        !ShiftGamesDown(t_, w * kWeekStride + slot * kFieldsPerSlot, WeekBlockEnd(w)))
        reloadNeeded_ = true;
    return Step::Next;
}

Importer::Step Importer::Merge(const StatsImportLine& line, GameRecord stored, int record, int slot) {
    const GameRecord& in = line.record;
    if (teamUpdate_) {
        stored.AwayTeam = in.AwayTeam;
        stored.HomeTeam = in.HomeTeam;
        stored.Date = in.Date;
    }
    if (stored.OU.IsZero()) {
        stored.OU = in.OU;
        if (stored.Line.IsZero()) stored.Line = in.Line;
    }
    const bool withResult = in.HScore + in.AScore != 0;
    if (withResult) {
        GameRecord merged = in;
        merged.HomeTeam = stored.HomeTeam;
        merged.AwayTeam = stored.AwayTeam;
        merged.Line = stored.Line;
        merged.OU = stored.OU;
        merged.Comment = stored.Comment;
        merged.Injuries = stored.Injuries;
        merged.Psychological = stored.Psychological;
        merged.Situation = stored.Situation;
        merged.Weather = stored.Weather;
        merged.HasHomeTeam = stored.HasHomeTeam != 0 ? -1 : 0;
        stored = merged;
    }
    records_.replace(static_cast<size_t>(record - 1) * kRecordSize, kRecordSize, Encode(stored));
    changed_ = true;
    ++result_.merged;

    // The tables follow the file only once the file holds the change.
    if (!SeasonLoaded()) return Step::Next;
    const int w = LoadedBlock(in.Week);
    if (w < 0 || slot < 0 || slot >= kSlotsPerWeek || static_cast<size_t>(w + 1) * kWeekStride > t_.Games.size() ||
        static_cast<size_t>(w + 1) * kLineStride > t_.GameLines.size()) {
        reloadNeeded_ = true;
        return Step::Next;
    }
    if (teamUpdate_) {
        t_.Game(w, slot, kAwayTeam) = stored.AwayTeam;
        t_.Game(w, slot, kHomeTeam) = stored.HomeTeam;
        NoteTeams(stored);
    }
    t_.Spread(w, slot) = stored.Line.ToFloat();
    t_.Total(w, slot) = stored.OU.ToFloat();
    if (withResult) {
        // What the loader would put there, except the fields that change in
        // memory only at the next load.
        int16_t saved[kFieldsPerSlot];
        std::copy_n(&t_.Game(w, slot, 0), kFieldsPerSlot, saved);
        FillGameSlot(t_, w, slot, stored);
        for (int f : {0, 1, 2, 5, 6, 23, 24, 25, 26, 28}) t_.Game(w, slot, f) = saved[f];
    }
    return Step::Next;
}

Importer::Step Importer::Failed(int lineNo, const std::string& description) {
    if (s_.messages.Show(description + "\r\nShould I continue?", "Error", MsgButtons::YesNo, MsgIcon::Critical) !=
        MsgAnswer::Yes)
        return Step::Stop;
    Skip(lineNo, description);
    return Step::Next;
}

FileStatus Importer::LoadSeason() {
    if (loaded_) return {};
    std::string bytes;
    if (FileStatus st = ReadWholeFile(seasonFile_, bytes); !st) return st;
    const size_t whole = bytes.size() / kRecordSize * kRecordSize;
    records_ = bytes.substr(0, whole);
    tail_ = bytes.substr(whole);
    original_ = std::move(bytes);
    loaded_ = true;
    return {};
}

std::vector<GameRecord> Importer::Records() const {
    std::vector<GameRecord> out;
    out.reserve(records_.size() / kRecordSize);
    for (size_t at = 0; at < records_.size(); at += kRecordSize)
        out.push_back(DecodeGameRecord(std::span<const uint8_t, kRecordSize>(
            reinterpret_cast<const uint8_t*>(records_.data() + at), kRecordSize)));
    return out;
}

std::string Importer::Encode(const GameRecord& rec) const {
    std::string out(kRecordSize, '\0');
    EncodeGameRecord(rec, std::span<uint8_t, kRecordSize>(reinterpret_cast<uint8_t*>(out.data()), kRecordSize));
    return out;
}

bool Importer::Commit() {
    if (!changed_) return true;
    // The backup is the file as it was before this import, whole, before the
    // file itself is replaced; a failed backup leaves the earlier one.
    const fs::path backup = seasonFile_.string() + ".bak";
    FileFailure failure;
    {
        // The file was read when the import began, and another Korvex on the
        // folder may have saved a game since: replacing it then would put that
        // game's old values back. The turn is let go before any message.
        const SeasonFileTurn turn(seasonFile_);
        std::string now;
        if (!turn.Taken()) {
            failure.description = turn.Refusal(seasonFile_).message;
        } else if (FileStatus st = ReadWholeFile(seasonFile_, now); !st) {
            failure.description = st.message;
        } else if (now != original_) {
            failure.description = seasonFile_.string() + " has changed since the import read it: another program saved it "
                                                         "meanwhile. Import the file again.";
        } else if (ReplaceFileAtomically(backup, original_, &failure) &&
                   ReplaceFileAtomically(seasonFile_, records_ + tail_, &failure)) {
            result_.backup = backup;
            return true;
        }
    }
    s_.messages.Show(failure.description + "\r\nNothing was imported; the season file is as it was.", "Error", MsgButtons::OK,
                     MsgIcon::Critical);
    result_.merged = result_.inserted = result_.removed = 0;
    reloadNeeded_ = true;  // the tables followed the lines; the file did not
    return false;
}

bool Importer::SeasonLoaded() const {
    const int seasons = t_.WeekCount / kWeeksPerSeason;
    return seasons > 0 && seasonYear_ <= t_.SeasonYear && seasonYear_ > t_.SeasonYear - seasons;
}

int Importer::LoadedBlock(int week) const {
    const std::string label = WeekLabel(week, seasonYear_);
    for (size_t i = 0; i < t_.WeekLabels.size(); ++i)
        if (t_.WeekLabels[i] == label) return static_cast<int>(i) <= t_.WeekCount ? static_cast<int>(i) : -1;
    return -1;
}

std::string Importer::WeekTitle() const {
    const int index = static_cast<int>(RoundHalfEven(t_.FormulaSettings[13])) - 1;
    return s_.weekChooser.Text(index);
}

}  // namespace

ImportResult Import(SharedTables& t, const std::string& fileName, const fs::path& folder, ImportServices& services) {
    Importer importer(t, folder, services);
    return importer.Run(fileName);
}

}  // namespace kvx
