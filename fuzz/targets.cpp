#include "fuzz/targets.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/checker.h"
#include "checker/core/list_file.h"
#include "checker/core/registry_export.h"
#include "checker/core/version_info.h"
#include "engine/dezarirar.h"
#include "engine/formula_file.h"
#include "engine/ini_file.h"
#include "output/core/download_state.h"
#include "output/core/html2text.h"
#include "output/core/rich_text.h"
#include "output/core/rtf.h"
#include "output/core/tsget_core.h"
#include "output/core/version_file.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/values.h"
#include "season/import.h"
#include "season/loader.h"
#include "season/procedures.h"
#include "season/season_file.h"
#include "season/tables.h"
#include "toolkit/core/registry_store.h"
#include "tools/season_gen.h"
#include "windows/tester/core/tester_files.h"

namespace kvx::fuzz {

namespace fs = std::filesystem;

namespace {

// A broken promise is reported the way a crash is, so the fuzzer keeps the input.
void Check(bool promise) {
    if (!promise) std::abort();
}

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// One scratch folder per process, emptied for every input.
const fs::path& Scratch() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("kvx-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("kvx-fuzz-" + std::to_string(::getpid())), ec);
        });
        return p;
    }();
    return folder;
}

fs::path FreshScratch() {
    // Removed whole: entries deleted while a directory is being listed may be skipped.
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    fs::create_directories(Scratch(), ec);
    return Scratch();
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Values(const uint8_t* data, size_t size) {
    const std::string_view text = Text(data, size);
    const double d = LeadingNumber(text);
    // A number read from text is either finite or the sign of an overflow.
    Check(!std::isnan(d));
    if (std::isfinite(d)) {
        Check(LeadingNumber(DoubleText(d)) == LeadingNumber(DoubleText(LeadingNumber(DoubleText(d)))));
        Check(std::isfinite(LeadingNumber(DoubleText(d))));
        const float f = static_cast<float>(d);
        if (std::isfinite(f)) Check(std::isfinite(static_cast<float>(LeadingNumber(FloatText(f)))));
    }
    if (auto date = ParseDateText(text)) (void)FormatMmDdYyyy(*date);
    // The first bytes as a pattern for the number that follows them.
    const size_t cut = size ? data[0] % (size < 16 ? size : 16) : 0;
    const std::string_view pattern = text.substr(0, cut);
    (void)FormatNumber(d, pattern);
    (void)FormatNumber(static_cast<float>(d), pattern);
    // Every byte survives the code page and back.
    Check(Utf8ToCp1252(Cp1252ToUtf8(text)) == text);
    (void)Utf8ToCp1252(text);
}

void SeasonRecords(const uint8_t* data, size_t size) {
    const fs::path folder = FreshScratch();
    const fs::path file = folder / "2001.kvx";
    WriteBytes(file, Text(data, size));
    std::vector<GameRecord> records;
    if (!ReadAllRecords(file, records)) return;
    for (size_t i = 0; i < records.size(); ++i) {
        // A decoded record encodes back to the bytes it came from.
        uint8_t out[kRecordSize];
        EncodeGameRecord(records[i], std::span<uint8_t, kRecordSize>(out, kRecordSize));
        Check(DecodeGameRecord(std::span<const uint8_t, kRecordSize>(out, kRecordSize)).Comment ==
              records[i].Comment);
    }
    int count = 0;
    (void)CountRecords(file, count);
    GameRecord rec;
    if (count > 0) (void)ReadRecord(file, count, rec);
}

// The windows' stand-ins and the tables of one program run on a folder.
struct Program {
    explicit Program(fs::path f) : folder(std::move(f)) {}
    fs::path folder;
    SharedTables t;
    ScriptedMessages messages;
    MemoryChooserList weeks;
    ScriptedSplash splash;
    ScriptedShell shell;
    SeasonLoader loader{t, LoadServices{messages, weeks, splash, shell}};

    void Load(int seasons) {
        t.SeasonYear = 2001;
        int16_t n = static_cast<int16_t>(seasons);
        loader.LOAD_ARRAY(n, LoadRequest{folder, "2001", [] { return OleDateFromParts(2001, 10, 1); }});
    }
};

void Loader(const uint8_t* data, size_t size) {
    Program p{FreshScratch()};
    WriteBytes(p.folder / "2001.kvx", Text(data, size));
    p.Load(1);
    (void)FindWeekRecords(p.t, p.folder);
    // One power rating over what was loaded: the home team of the last week's first game.
    if (const int week = p.weeks.Count(); week > 0) {
        const int team = p.t.Game(week - 1, 0, kHomeTeam);
        DEZarirar engine(p.t);
        (void)engine.CalcCollegePR(week, team >= 0 && team < kTeamCount ? team : -1, 0);
    }
}

void ImportLine(const uint8_t* data, size_t size) {
    StatsImportLine line;
    std::string error;
    (void)SplitImportValues(Text(data, size));
    if (ParseStatsImportLine(Text(data, size), line, error)) {
        Check(PlausibleLine(line.record.Line) && PlausibleLine(line.record.OU));
    }
}

// The same two generated seasons for every input, written fresh from memory:
// the fuzzer's timer signal can interrupt a file copy, which the library's
// copy reports as a failure rather than retrying, while stream writes retry.
void ImportFile(const uint8_t* data, size_t size) {
    static const std::vector<std::pair<std::string, std::string>> model = [] {
        const fs::path p = Scratch().parent_path() / ("kvx-fuzz-model-" + std::to_string(::getpid()));
        fs::create_directories(p);
        tools::SeasonGenOptions o;
        o.maxWeeks = o.minWeeks = 4;
        o.maxGamesPerWeek = 8;
        tools::WriteSampleSeasons(p, 2000, 2, o);
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::directory_iterator(p)) files.emplace_back(e.path().filename().string(), ReadBytes(e.path()));
        std::error_code ec;
        fs::remove_all(p, ec);
        return files;
    }();
    const fs::path folder = FreshScratch();
    for (const auto& [name, bytes] : model) WriteBytes(folder / name, bytes);
    WriteBytes(folder / "week.C01", Text(data, size));
    Program p{folder};
    p.Load(2);
    // Answers alternate from the input's first byte: both branches of every question get tried.
    const uint8_t pattern = size ? data[0] : 0;
    for (int i = 0; i < 64; ++i)
        p.messages.answers.push_back((pattern >> (i % 8)) & 1 ? MsgAnswer::No : MsgAnswer::Yes);
    ImportServices services{p.messages, p.weeks, p.shell, [&p] { p.Load(2); }};
    (void)Import(p.t, (folder / "week.C01").string(), folder, services);
    // Whatever the import did, the season file still loads.
    p.Load(2);
}

void FormulaFile(const uint8_t* data, size_t size) {
    const fs::path file = FreshScratch() / "Default.fla";
    WriteBytes(file, Text(data, size));
    for (int count : {20, 21}) {
        std::array<float, kFormulaSlots> slots{};
        if (ReadFormulaFile(file, slots, count) != FormulaReadResult::Ok) continue;
        const fs::path again = FreshScratch() / "again.fla";
        Check(WriteFormulaFile(again, slots, count));
        const std::string first = ReadBytes(again);
        std::array<float, kFormulaSlots> back{};
        Check(ReadFormulaFile(again, back, count) == FormulaReadResult::Ok);
        Check(WriteFormulaFile(again, back, count));
        Check(ReadBytes(again) == first);
    }
}

void IniFile(const uint8_t* data, size_t size) {
    const fs::path file = FreshScratch() / "Korvex.ini";
    WriteBytes(file, Text(data, size));
    (void)IniRead(file, "Korvex", "Year to Load");
    // A file beyond the bound is neither read nor rewritten; one the key's
    // line takes past it reads as missing from then on.
    if (!IniWrite(file, "Korvex", "Year to Load", "3")) {
        Check(size > kMaxIniFileBytes && ReadBytes(file) == Text(data, size));
        return;
    }
    if (ReadBytes(file).size() > kMaxIniFileBytes) return;
    Check(IniRead(file, "Korvex", "Year to Load") == std::optional<std::string>("3"));
}

// The checker's list file as the checker reads it: header, version line, records.
void CheckerList(const uint8_t* data, size_t size) {
    const fs::path file = FreshScratch() / "list.lst";
    WriteBytes(file, Text(data, size));
    mendar::ListFileReader reader;
    if (!reader.Open(file.string())) return;
    std::string line;
    if (reader.ReadLine(mendar::kHeaderRoom, line)) {
        (void)mendar::HeaderLineOk(line);
        (void)mendar::CaptionFromHeader(line);
    }
    if (reader.ReadLine(mendar::kHeaderRoom, line)) (void)mendar::VersionLineOk(line);
    while (reader.ReadLine(mendar::kRecordRoom, line)) {
        if (auto r = mendar::ParseComponentRecord(line)) {
            for (int i = 0; i < 8; ++i) (void)mendar::VersionString(*r, i);
            (void)mendar::CompareComponentRecords(*r, *r);
        }
    }
}

void RegistryExport(const uint8_t* data, size_t size) {
    auto reg = mendar::RegistryExport::Parse(Text(data, size));
    if (!reg) return;
    for (const char* key : {"CLSID", "Wiz.Ctl\\CLSID", "", "\\"}) {
        (void)reg->KeyExists(key);
        (void)reg->DefaultValue(key);
    }
}

// A file that may be a PE file with a version resource, or a version note.
void VersionData(const uint8_t* data, size_t size) {
    const fs::path file = FreshScratch() / "component.dll";
    WriteBytes(file, Text(data, size));
    if (auto resource = mendar::ReadVersionResource(file.string())) {
        mendar::VersionResource v(*resource);
        if (auto translations = v.Translations()) {
            for (const auto& [language, codePage] : *translations) {
                char block[64];
                std::snprintf(block, sizeof block, "\\StringFileInfo\\%04X%04X\\ProductVersion", language, codePage);
                (void)v.QueryString(block);
            }
        }
        (void)v.QueryString("\\StringFileInfo\\040904B0\\FileVersion");
    }
    // The same bytes as the text note beside a native library.
    WriteBytes(file.string() + ".version", Text(data, size));
    (void)mendar::ReadVersionNote(file.string());
    mendar::ComponentRecord local;
    local.name = file.string();
    (void)mendar::ReadLocalVersionInfo(local);
}

// A rich-text file as the document viewer opens it; what was read is saved and
// read again, as a document saved from the viewer would be.
void Rtf(const uint8_t* data, size_t size) {
    const rich::Document doc = rich::ReadRtf(Text(data, size));
    (void)rich::ReadRtf(rich::WriteRtf(doc));
}

// A downloaded page turned into text, and into the text file beside it.
void Html2Text(const uint8_t* data, size_t size) {
    (void)HTML2Text(Text(data, size), FreshScratch() / "page.txt");
}

// The update notice a server sends, judged against a version and against
// itself used as the wildcard pattern.
void VersionFile(const uint8_t* data, size_t size) {
    const VersionNotice notice = ParseVersionNotice(Text(data, size));
    (void)JudgeVersion(notice, "1.2.0");
    (void)JudgeVersion(notice, "*");
    (void)JudgeVersion(notice, notice.customData);
}

// A server's directory listing, split into entries as the FTP layer delivers
// them. Whatever the server sends, every name offered for download is a plain
// file name, so the file it fetches lands inside the program's folder.
void FtpListing(const uint8_t* data, size_t size) {
    const std::string_view listing = Text(data, size);
    DownloadState state;
    for (size_t start = 0; start < listing.size();) {
        size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        state.DirItem(listing.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& name : state.list) {
        Check(IsStatsFileName(name) && name.find_first_of("/\\") == std::string::npos &&
              name.find("..") == std::string::npos);
        for (unsigned char c : name) Check(c >= 0x20);
        std::string serverFile, localFile;
        Check(state.ListClicked(name, "/korvex", serverFile, localFile));
        Check(fs::path(localFile).parent_path() == "/korvex");
    }
}

// A list file loaded into rows over a sandbox machine: the components it names
// are looked for in the sandbox's folders and drive folder, so every location
// code gets tried against files that are there, absent, or differently cased.
void CheckerLoad(const uint8_t* data, size_t size) {
    const fs::path folder = FreshScratch();
    fs::create_directories(folder / "drive" / "c:" / "windows" / "system");
    WriteBytes(folder / "Grid.ocx", "MZ not really a library");
    WriteBytes(folder / "drive" / "c:" / "windows" / "system" / "absent.DLL", "");
    const fs::path file = folder / "list.mnx";
    WriteBytes(file, Text(data, size));
    mendar::Machine machine;
    machine.searchFolders = {folder.string(), (folder / "drive").string()};
    machine.driveFolder = (folder / "drive").string();
    mendar::ScriptedPrompts prompts;
    mendar::CheckerState state;
    if (mendar::LoadComponentList(file.string(), machine, prompts, state)) {
        for (const mendar::ListRow& row : state.rows)
            if (!row.column0.empty()) (void)mendar::FindComponentRecord(row.column0.substr(1), file.string(), machine, prompts);
    }
    (void)mendar::BuildReport(file.string(), machine, prompts);
}

// The settings store's file for one root, as a later start finds it. Whatever
// it holds, reading it gives the keys or a refusal naming the damage; a store
// that could be read takes a new value and reads back with the keys it had; a
// damaged one is never written over.
void SettingsStore(const uint8_t* data, size_t size) {
    const fs::path folder = FreshScratch() / "registry";
    fs::create_directories(folder);
    WriteBytes(folder / "HKEY_CURRENT_USER.reg", Text(data, size));
    RegistryStore store(folder.string());
    std::vector<std::string> keys, values;
    const long read = store.EnumKeys(reg::HKEY_CURRENT_USER, "", keys);
    Check(read == reg::OK || read == reg::InvalidData);
    Check((read == reg::InvalidData) == !store.Problem().empty());
    for (const std::string& key : keys) {
        (void)store.EnumValues(reg::HKEY_CURRENT_USER, key, values);
        for (const std::string& v : values) {
            RegistryValue out;
            Check(store.QueryValue(reg::HKEY_CURRENT_USER, key, v, out) == reg::OK);
        }
    }
    // A write is synced to the disk and costs far more than a read: one input
    // in four (by its last byte) is written to.
    if (size == 0 || data[size - 1] % 4 != 0) return;
    RegistryValue value{"Fuzzed", reg::REG_SZ, {'y', 0}};
    const long written = store.SetValue(reg::HKEY_CURRENT_USER, "", value);
    if (read != reg::OK) {
        // A damaged file is never written over.
        Check(written == reg::InvalidData);
        Check(ReadBytes(folder / "HKEY_CURRENT_USER.reg") == Text(data, size));
        return;
    }
    Check(written == reg::OK);
    std::vector<std::string> again;
    Check(store.EnumKeys(reg::HKEY_CURRENT_USER, "", again) == reg::OK);
    Check(again == keys);
    RegistryValue back;
    Check(store.QueryValue(reg::HKEY_CURRENT_USER, "", "fuzzed", back) == reg::OK && back.data == value.data);
}

// A tester template as the Test Formula window opens it: the first byte gives
// the entries of the two team lists. A template that was read is written and
// read again to the same line.
void TesterTemplate(const uint8_t* data, size_t size) {
    const int teams = size ? data[0] % 64 : 0;
    const tester::TemplateParse first = tester::ParseTemplate(Text(data, size), teams, teams / 2 + 1);
    Check(first.fields.has_value() == (first.badField < 0));
    if (!first.fields) return;
    const std::string line = tester::TemplateLine(*first.fields);
    const tester::TemplateParse second = tester::ParseTemplate(line, teams, teams / 2 + 1);
    Check(second.fields.has_value());
    Check(tester::TemplateLine(*second.fields) == line);
}

// A plain-text file opened in the viewer and saved from it: what is saved
// reads back as the same document.
void PlainText(const uint8_t* data, size_t size) {
    rich::TextEncoding encoding;
    const rich::Document doc = rich::ReadPlainText(Text(data, size), encoding);
    for (const rich::Paragraph& p : doc.paragraphs)
        for (const rich::Run& r : p.runs) Check(IsValidUtf8(r.text));
    const std::string saved = rich::WritePlainText(doc, rich::EncodingFor(doc));
    rich::TextEncoding again;
    Check(rich::ReadPlainText(saved, again) == doc);
}

// Fetched bytes turned into text by the charset the server names (the first
// byte picks one, the rest are the body): always valid UTF-8, and text that
// was UTF-8 already comes through as it was.
void FetchedText(const uint8_t* data, size_t size) {
    static const char* const charsets[] = {"",         "utf-8",    "UTF8",         "\"utf-8\"", "iso-8859-1",
                                           "latin1",   "windows-1252", "cp1252",   "us-ascii",  "koi8-r",
                                           "x-unknown", "utf-16"};
    const std::string_view charset = size ? charsets[data[0] % std::size(charsets)] : "";
    const std::string_view body = size ? Text(data + 1, size - 1) : std::string_view();
    const std::string text = DecodeFetchedText(body, charset);
    Check(IsValidUtf8(text));
    if (IsValidUtf8(body) && !body.starts_with("\xEF\xBB\xBF") && (charset.empty() || charset == "utf-8"))
        Check(text == body);
}

}  // namespace

const std::vector<NamedTarget>& Targets() {
    static const std::vector<NamedTarget> targets = {
        {"values", Values},           {"season_records", SeasonRecords}, {"loader", Loader},
        {"import_line", ImportLine},  {"import_file", ImportFile},       {"formula_file", FormulaFile},
        {"ini_file", IniFile},        {"checker_list", CheckerList},     {"registry_export", RegistryExport},
        {"version_data", VersionData},     {"rtf", Rtf},                      {"html2text", Html2Text},
        {"version_file", VersionFile},   {"ftp_listing", FtpListing},       {"checker_load", CheckerLoad},
        {"settings_store", SettingsStore}, {"tester_template", TesterTemplate}, {"plain_text", PlainText},
        {"fetched_text", FetchedText},
    };
    return targets;
}

Target Find(std::string_view name) {
    for (const auto& t : Targets())
        if (t.name == name) return t.run;
    return nullptr;
}

}  // namespace kvx::fuzz
