#include "windows/entry/core/other_factors.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/values.h"
#include "season/loader.h"
#include "season/teams.h"

namespace kvx {

const std::array<OtherFactor, kFactorCount>& OtherFactors() {
    // The loader puts Psychological in field 25 and Situation in 26; the
    // window writes where a reload would put them.
    static const std::array<OtherFactor, kFactorCount> factors = {{
        {"Injuries", "lblInjuries", "injh3d", "inja3d", &GameRecord::Injuries, kInjuries},
        {"Weather", "lblWeather", "weath3d", "weata3d", &GameRecord::Weather, kWeather},
        {"Situation", "lblSituation", "sith3d", "sita3d", &GameRecord::Situation, kSituation},
        {"Psychological", "lblPsycological", "psyh3d", "psya3d", &GameRecord::Psychological, kPsychological},
    }};
    return factors;
}

void SelectBox(FactorBoxes& f, FactorSide side, int box) {
    if (box < 0 || box >= kFactorBoxes) return;
    if (f.Selected(side, box)) {
        f = FactorBoxes{};
        return;
    }
    f = FactorBoxes{};
    (side == FactorSide::Home ? f.home : f.away) = box;
    f.value = static_cast<int16_t>(side == FactorSide::Home ? box + 1 : -(box + 1));
}

FactorBoxes BoxesOfStored(int16_t value) {
    FactorBoxes f;
    if (value >= 1 && value <= kFactorBoxes) SelectBox(f, FactorSide::Home, value - 1);
    else if (value <= -1 && value >= -kFactorBoxes) SelectBox(f, FactorSide::Away, -value - 1);
    else f.value = value;
    return f;
}

CommentInput CommentEntry(std::string_view typed) {
    CommentInput out;
    out.text.reserve(typed.size());
    bool inBreak = false;
    for (size_t i = 0; i < typed.size();) {
        const size_t from = i;
        const char32_t cp = Utf8Next(typed, i);
        const bool lineBreak = cp == U'\r' || cp == U'\n' || cp == U'\t' || cp == U'\v' || cp == U'\f' ||
                               cp == 0x85 || cp == 0x2028 || cp == 0x2029;
        if (lineBreak) {
            if (!inBreak) out.text += ' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
        if (!Cp1252Holds(cp) && out.unstorable.find(cp) == std::u32string::npos) out.unstorable += cp;
        out.text.append(typed.substr(from, i - from));
    }
    return out;
}

namespace {

// Characters that show as nothing, or turn the text around them (the
// direction marks and overrides): named by their number only.
bool Invisible(char32_t c) {
    return c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xD800 && c <= 0xDFFF) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string CodeOf(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace

std::string UnstorableMessage(std::u32string_view chars, std::string_view outcome) {
    // A paste may bring hundreds of them: the first few tell the user enough.
    constexpr size_t kNamed = 5;
    std::string list;
    for (size_t k = 0; k < chars.size() && k < kNamed; ++k) {
        if (k) list += ", ";
        if (Invisible(chars[k])) {
            list += CodeOf(chars[k]);
        } else {
            list += "\"";
            Utf8Append(list, chars[k]);
            list += "\" (" + CodeOf(chars[k]) + ")";
        }
    }
    if (chars.size() > kNamed) list += " and " + std::to_string(chars.size() - kNamed) + " more";
    return "The comment cannot hold " + list +
           ": a season file keeps only the characters of the Western European code page (Windows-1252). " +
           std::string(outcome);
}

std::string CommentShown(const std::string& stored) { return CommentEntry(stored).text; }

bool CommentEmptiesOnEntry(std::string_view shown) {
    return shown.size() == static_cast<size_t>(kCommentLength) &&
           std::all_of(shown.begin(), shown.end(), [](char c) { return c == ' '; });
}

std::string PaddedComment(std::string_view text) {
    std::string out;
    int chars = 0;
    for (size_t i = 0; i < text.size() && chars < kCommentLength; ++chars) {
        const size_t from = i;
        Utf8Next(text, i);
        out.append(text.substr(from, i - from));
    }
    out.append(static_cast<size_t>(kCommentLength - chars), ' ');
    return out;
}

int ClampedOffset(int offset, int count) { return std::clamp(offset, 0, std::max(0, count - 1)); }

bool HoldsShownFactors(const GameRecord& stored, const GameRecord& shown) {
    return stored.Week == shown.Week && stored.HomeTeam == shown.HomeTeam && stored.AwayTeam == shown.AwayTeam &&
           stored.Injuries == shown.Injuries && stored.Weather == shown.Weather &&
           stored.Situation == shown.Situation && stored.Psychological == shown.Psychological &&
           stored.Comment == shown.Comment;
}

namespace {

// Changes the shown game's record as the file holds it and writes it whole,
// in one turn at the file; `rec` keeps what the file holds afterwards, or
// the game as the window holds it when the change leaves that as it is.
template <typename Change>
FileStatus StoreField(const ShownGame& game, GameRecord& rec, Change change) {
    return UpdateRecords(game.file, [&](const std::vector<GameRecord>& stored,
                                        std::vector<NumberedRecord>& write) -> FileStatus {
        if (game.record < 1 || static_cast<size_t>(game.record) > stored.size())
            return RecordNotInFile(game.file, game.record);
        rec = stored[static_cast<size_t>(game.record - 1)];
        // A file replaced under the window (an import, a game added elsewhere)
        // may hold another game at this number now: never write over it.
        const bool teamsMoved = game.home >= 0 && (rec.HomeTeam != game.home || rec.AwayTeam != game.away);
        if (rec.Week != game.week || teamsMoved)
            return FileStatus::Fail(FileStatus::BadRecordNumber, "The game shown is no longer record " +
                                                                     std::to_string(game.record) + " of " +
                                                                     game.file.string() + "; it was not saved.");
        if (game.held) {
            // The focus passing through a control that was not changed
            // stores nothing, whatever happened to the file meanwhile.
            GameRecord mine = *game.held;
            change(mine);
            if (mine == *game.held) {
                rec = mine;
                return {};
            }
        }
        // Nor over a factor or comment another Korvex stored after the
        // window read the game: the window's value would put the old one back.
        if (game.held && !HoldsShownFactors(rec, *game.held))
            return FileStatus::Fail(FileStatus::Changed,
                                    TeamName(rec.AwayTeam) + "@" + TeamName(rec.HomeTeam) + " has changed in " +
                                        game.file.string() + " since it was shown; it was not saved. The window "
                                                             "now shows what the file holds.");
        const GameRecord before = rec;
        change(rec);
        if (rec == before) return {};
        write.push_back({game.record, rec});
        // The window checks the next store against `rec`: it must be what the
        // file will hold, a comment's characters the code page lacks as "?".
        std::array<uint8_t, kRecordSize> bytes;
        EncodeGameRecord(rec, bytes);
        rec = DecodeGameRecord(bytes);
        return {};
    });
}

}  // namespace

FileStatus StoreFactor(SharedTables& t, const ShownGame& game, const OtherFactor& factor, int16_t value,
                       GameRecord* written) {
    GameRecord rec;
    if (FileStatus st = StoreField(game, rec, [&](GameRecord& r) { r.*factor.field = value; }); !st) return st;
    if (written) *written = rec;
    // A week of more than 66 games has no slot for the rest.
    if (game.slot < 0 || game.slot >= kSlotsPerWeek) return {};
    auto holdsGame = [&](int block) {
        if (block < 0 || (static_cast<size_t>(block) + 1) * kWeekStride > t.Games.size()) return false;
        return t.Game(block, game.slot, kWeek) == rec.Week && t.Game(block, game.slot, kHomeTeam) == rec.HomeTeam &&
               t.Game(block, game.slot, kAwayTeam) == rec.AwayTeam;
    };
    // Seasons reloaded since the show (another year chosen, an import) put
    // the game's week in another block and other weeks in the shown one: the
    // factor goes where the game is loaded now, or nowhere.
    int block = game.block;
    if (!holdsGame(block)) {
        const auto label = std::find(t.WeekLabels.begin(), t.WeekLabels.end(), WeekLabel(rec.Week, rec.Year));
        block = static_cast<int>(label - t.WeekLabels.begin());
        if (label == t.WeekLabels.end() || !holdsGame(block)) return {};
    }
    t.Game(block, game.slot, factor.gamesField) = value;
    return {};
}

FileStatus StoreComment(const ShownGame& game, std::string_view text, GameRecord* written) {
    const CommentInput entry = CommentEntry(text);
    if (!entry.unstorable.empty())
        return FileStatus::Fail(FileStatus::WriteError, UnstorableMessage(entry.unstorable, "It was not saved."));
    const std::string padded = PaddedComment(entry.text);
    GameRecord rec;
    if (FileStatus st = StoreField(game, rec, [&](GameRecord& r) { r.Comment = padded; }); !st) return st;
    if (written) *written = rec;
    return {};
}

}  // namespace kvx
