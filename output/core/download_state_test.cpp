/*
 * Checks DownloadState and its helper functions from tables of inputs, with no window, network or
 * server. Feed replays a list of Steps on a fresh state and returns the end state as an Expect, so
 * a row can be compared field by field with what it wants. The remaining tests call one method or
 * function directly, covering the buttons, the server choice, the settings, the listing filter and
 * the import status. Failure messages carry the row's name or input, since many rows share one
 * assertion.
 */
#include "output/core/download_state.h"

#include <gtest/gtest.h>

#include "output/core/ftp_client.h"

namespace kvx {
namespace {

// One step fed to the state: a click or an event of the control.
struct Step {
    // The kind decides which of the other fields count; Connected, for one, reads none of them, so
    // its step is written as {S::Connected}.
    enum Kind { Connect, Connected, Item, Done, Progress, Disconnected, DisconnectClick, Get } kind;
    // Doubles as the byte count of a Progress step: {S::Progress, 4096} reports 4096 bytes.
    int code = 0;
    long error = 0;
    // The raw listing entry of an Item step, or the description passed with a Done step.
    std::string text{};
};

// Serves both as the wanted result in a row and as what Feed returns. lastAction comes last with a
// default, so rows that expect no action can leave it out.
struct Expect {
    std::string status;
    bool connect, disconnect;
    std::vector<std::string> list;
    DownloadState::DoneAction lastAction = DownloadState::DoneAction::None;
};

// The default local name ends in ".C01", so a successful Get ends in Import unless a test passes
// another name.
Expect Feed(const std::vector<Step>& steps, const std::string& localFile = "/home/k/week1.C01") {
    DownloadState s;
    // Each Done step overwrites this, so the action of the last one is returned; it stays None
    // when the steps hold no Done.
    DownloadState::DoneAction action = DownloadState::DoneAction::None;
    for (const Step& st : steps) {
        switch (st.kind) {
            // The return value is checked here as well, because a refused connect would leave the
            // state untouched and the later steps would start from the wrong place.
            case Step::Connect: EXPECT_TRUE(s.ConnectClicked("srv", "anonymous", "pw")); break;
            case Step::Connected: s.Connected(); break;
            case Step::Item: s.DirItem(st.text); break;
            case Step::Done: action = s.Done(st.code, st.error, st.text, "/pub/stats", localFile); break;
            case Step::Progress: s.Progress(st.code); break;
            case Step::Disconnected: s.Disconnected(); break;
            case Step::DisconnectClick: s.DisconnectClicked(); break;
            case Step::Get: EXPECT_EQ(s.GetClicked("week1.C01", localFile), DownloadState::GetRoad::Fetch); break;
        }
    }
    // The values follow the order of Expect's fields; connect and disconnect are both bool, so
    // swapping them would still compile.
    return {s.status, s.connect, s.disconnect, s.list, action};
}

using S = Step;
using A = DownloadState::DoneAction;

TEST(DownloadStateTest, EventSequencesGiveStatusButtonsAndList) {
    // A connection whose listing has arrived but is not yet closed by a Done. Of its three entries
    // "b.c01" is dropped for its lower-case ending and "a.C01" loses its line end, so rows built
    // on this expect {"a.C01", "c.C01"}.
    const std::vector<S> listed = {{S::Connect}, {S::Connected}, {S::Done, kFtpChangeDirectory},
                                   {S::Item, 0, 0, "a.C01\r\n"}, {S::Item, 0, 0, "b.c01"},
                                   {S::Item, 0, 0, "c.C01"}};
    // Works on a copy, so each row gets the same prefix and adds its own steps to it.
    auto with = [&](std::vector<S> more) {
        std::vector<S> all = listed;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Rows that begin with Get start from the fresh state, where both buttons are enabled: the
    // click turns both off and Done turns Disconnect on again. Code 7 matches no case in Done, so
    // its row keeps the text of the Get while the buttons still change. Error numbers appear in
    // the status as Done prints them, so the last row also fixes the value of kFtpFileTooLarge at
    // 63.
    struct Case {
        const char* what;
        std::vector<S> steps;
        Expect expect;
    } cases[] = {
        {"connect queued", {{S::Connect}}, {"Retrieving Filenames...", false, false, {}}},
        {"connected", {{S::Connect}, {S::Connected}}, {"Connected!", false, true, {}}},
        {"directory changed", {{S::Connect}, {S::Connected}, {S::Done, kFtpChangeDirectory}},
         {"The current directory is /pub/stats", false, true, {}}},
        {"list", with({{S::Done, kFtpList}}), {"File list received!", false, true, {"a.C01", "c.C01"}}},
        {"list code 13", with({{S::Done, kFtpListOther}}), {"File list received!", false, true, {"a.C01", "c.C01"}}},
        {"empty list", {{S::Connect}, {S::Done, kFtpList}}, {"File list received!", false, true, {"No Files Found"}}},
        {"get", with({{S::Done, kFtpList}, {S::Get}}), {"Retrieving File. Bytes Received = 0", false, false, {"a.C01", "c.C01"}}},
        {"progress", with({{S::Get}, {S::Progress, 4096}}),
         {"Retrieving File. Bytes Received = 4096", false, false, {"a.C01", "c.C01"}}},
        {"received", {{S::Get}, {S::Done, kFtpGet}}, {"File received successfully!", false, true, {}, A::Import}},
        {"other code", {{S::Get}, {S::Done, 7}}, {"Retrieving File. Bytes Received = 0", false, true, {}}},
        {"disconnect click", {{S::Connect}, {S::Connected}, {S::DisconnectClick}}, {"Disconnecting...", false, true, {}}},
        {"disconnected then 9", {{S::Connect}, {S::Connected}, {S::Disconnected}, {S::Done, kFtpDisconnect}},
         {"Disconnected.", true, false, {}}},
        // Code 9 alone enables Connect and leaves Disconnect as it was.
        {"9 alone", {{S::Connect}, {S::Connected}, {S::Done, kFtpDisconnect}}, {"Disconnected.", true, true, {}}},
        {"9 after a queued connect", {{S::Connect}, {S::Done, kFtpDisconnect}}, {"Disconnected.", true, false, {}}},
        {"refused", {{S::Connect}, {S::Done, kFtpConnect, 7, "Couldn't connect to server"}},
         {"7 - Couldn't connect to server", true, false, {}, A::ShowStatus}},
        {"wrong login", {{S::Connect}, {S::Done, kFtpConnect, 530, "Authentication failed."}},
         {"530 - Authentication failed.", true, false, {}, A::ShowStatus}},
        {"missing directory", {{S::Connect}, {S::Connected}, {S::Done, kFtpChangeDirectory, 550, "No such file or directory."}},
         {"550 - No such file or directory.", true, false, {}, A::ShowStatus}},
        {"list failed", {{S::Connect}, {S::Connected}, {S::Done, kFtpList, 425, "Can't open data connection."}},
         {"425 - Can't open data connection.", true, false, {}, A::ShowStatus}},
        {"transfer failed", with({{S::Done, kFtpList}, {S::Get}, {S::Progress, 10}, {S::Done, kFtpGet, 18, "Transferred a partial file"}}),
         {"18 - Transferred a partial file", false, true, {"a.C01", "c.C01"}, A::None}},
        // A listing cut at its bound keeps its names and the connection.
        {"list cut", with({{S::Done, kFtpList, kFtpListingCut, "The server's list was cut short after 3 names"}}),
         {"The server's list was cut short after 3 names", false, true, {"a.C01", "c.C01"}, A::ShowStatus}},
        {"list cut before a name", {{S::Connect}, {S::Connected}, {S::Done, kFtpList, kFtpListingCut, "cut"}},
         {"cut", false, true, {"No Files Found"}, A::ShowStatus}},
        {"file too large", with({{S::Done, kFtpList}, {S::Get}, {S::Done, kFtpGet, kFtpFileTooLarge, "The file a.C01 is larger than 4 MB"}}),
         {"63 - The file a.C01 is larger than 4 MB", false, true, {"a.C01", "c.C01"}, A::None}},
    };
    for (const Case& c : cases) {
        const Expect got = Feed(c.steps);
        EXPECT_EQ(got.status, c.expect.status) << c.what;
        EXPECT_EQ(got.connect, c.expect.connect) << c.what;
        EXPECT_EQ(got.disconnect, c.expect.disconnect) << c.what;
        EXPECT_EQ(got.list, c.expect.list) << c.what;
        EXPECT_EQ(got.lastAction, c.expect.lastAction) << c.what;
    }
}

TEST(DownloadStateTest, ReceivedFileIsImportedOnlyUnderAStatsName) {
    // The local name decides, not the server's. "/k/week1.C01.txt" holds ".C01" but its last four
    // characters are ".txt", and the empty name is too short to match.
    for (const auto& [local, action] : std::vector<std::pair<std::string, A>>{
             {"/k/week1.C01", A::Import}, {"/k/week1.c01", A::None}, {"", A::None}, {"/k/week1.C01.txt", A::None}}) {
        const Expect got = Feed({{S::Get}, {S::Done, kFtpGet}}, local);
        EXPECT_EQ(got.lastAction, action) << local;
        // The status is the same in every row, as the wish to import travels in the return value
        // alone.
        EXPECT_EQ(got.status, "File received successfully!") << local;
    }
}

TEST(DownloadStateTest, BusyDisablesTheThreeButtonsOverTheRules) {
    DownloadState s;
    // connect and disconnect both start out true, so the refusals below can come from busy alone.
    s.busy = true;
    EXPECT_FALSE(s.ConnectEnabled());
    EXPECT_FALSE(s.DisconnectEnabled());
    EXPECT_FALSE(s.GetEnabled());
    s.busy = false;
    // The flags were never written while busy was set, so clearing it brings back the earlier
    // answers.
    EXPECT_TRUE(s.ConnectEnabled() && s.DisconnectEnabled() && s.GetEnabled());
}

TEST(DownloadStateTest, BlankBoxesRefuseConnectAndChangeNothing) {
    // Each row blanks a different box, once with a space, once with a tab and once with nothing,
    // so each of the three tests in ConnectClicked has to do its part.
    for (auto [server, user, password] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {" ", "anonymous", "pw"}, {"srv", "\t", "pw"}, {"srv", "anonymous", ""}}) {
        DownloadState s;
        EXPECT_FALSE(s.ConnectClicked(server, user, password));
        EXPECT_EQ(s.status, "Idle...");
        // A connect that is accepted clears this flag, so finding it still true shows that the
        // refusal came before any change.
        EXPECT_TRUE(s.connect);
    }
}

TEST(DownloadStateTest, ServerChoiceComparesTheTrimmedTextExactly) {
    // The second server's name and address differ, so a result that returned the name instead of
    // the address would fail.
    const DownloadServers servers{"one.example.com", "Two", "192.0.2.7:2121", "pw"};
    // "two" and "ONE.example.com" reach the first server as unknown names, not through a match
    // that ignores case; "elsewhere" takes the same way.
    struct Case {
        const char* text;
        ServerChoice want;
    } cases[] = {
        {"one.example.com", {"one.example.com", "/pub/stats"}},
        {"  Two ", {"192.0.2.7:2121", "/ftp/pub/stats"}},
        {"two", {"one.example.com", "/pub/stats"}},
        {"ONE.example.com", {"one.example.com", "/pub/stats"}},
        {"elsewhere", {"one.example.com", "/pub/stats"}},
    };
    for (const Case& c : cases) {
        const ServerChoice got = ChooseServer(c.text, servers);
        EXPECT_EQ(got.host, c.want.host) << c.text;
        EXPECT_EQ(got.directory, c.want.directory) << c.text;
    }
}

TEST(DownloadStateTest, SettingsNameTheServersWithPlaceholdersForTheMissing) {
    MemorySettings settings;
    const DownloadServers blank = ReadDownloadServers(settings);
    // With nothing saved, secondAddress falls back to the placeholder of Server2, so it passes the
    // same check.
    for (const std::string& v : {blank.first, blank.second, blank.secondAddress, blank.password})
        EXPECT_NE(v.find("example.com"), std::string::npos) << v;
    // Application, section and key must be spelled as ReadDownloadServers reads them, or the
    // placeholders would come back.
    settings.SaveSetting("Korvex", "Download", "Server2", "stats two");
    settings.SaveSetting("Korvex", "Download", "Server2Address", "127.0.0.1:2121");
    // Settings are read once per call: blank keeps its earlier values, and the new ones show only
    // in a fresh read.
    const DownloadServers set = ReadDownloadServers(settings);
    EXPECT_EQ(set.second, "stats two");
    EXPECT_EQ(set.secondAddress, "127.0.0.1:2121");
    // Server1 was never saved, so both reads give its placeholder.
    EXPECT_EQ(blank.first, set.first);
}

// The largest file a Get keeps: 4 MB unless set, a whole number of megabytes
// from 1 to the import's own bound.
TEST(DownloadStateTest, TheFileBoundComesFromTheSettingsWithinItsRange) {
    MemorySettings settings;
    EXPECT_EQ(ReadDownloadServers(settings).maxFileBytes, 4 * 1024 * 1024);
    // A refused value falls back to 4 MB and is not clamped: "17" gives 4 MB, not 16. No row asks
    // for 4 itself, so a result of 4 MB always means the text was refused.
    for (const auto& [text, bytes] : std::vector<std::pair<std::string, int64_t>>{
             {"1", 1024 * 1024}, {" 16 ", 16 * 1024 * 1024}, {"17", 4 * 1024 * 1024}, {"0", 4 * 1024 * 1024},
             {"-3", 4 * 1024 * 1024}, {"2.5", 4 * 1024 * 1024}, {"lots", 4 * 1024 * 1024}}) {
        settings.SaveSetting("Korvex", "Download", "MaxFileMB", text);
        EXPECT_EQ(ReadDownloadServers(settings).maxFileBytes, bytes) << text;
    }
}

TEST(DownloadStateTest, OnlyPlainStatsFileNamesAreListed) {
    // Exactly as long as a listed name may be; the last row puts one more "a" in front and is
    // refused.
    const std::string longest = std::string(kMaxFtpFetchedNameBytes - 4, 'a') + ".C01";
    // A lone line feed is not a line end here, so "a.C01\n" fails the suffix test. "x..C01" is
    // refused because the suffix's own dot completes the "..". A blank inside a name is kept,
    // unlike one in front.
    struct Case {
        std::string entry, listed;
    } cases[] = {
        {"a.C01\r\n", "a.C01"}, {"a.C01", "a.C01"},       {"a.c01", ""},        {"../x.C01", ""},
        {"sub/x.C01", ""},      {"sub\\x.C01", ""},       {"", ""},             {".C01", ".C01"},
        {"a\tb.C01", ""},       {"x..C01", ""},            {"a.C01\n", ""},      {"a.C01\r\n\r\n", ""},
        // fetched and kept as listed, byte for byte, or not listed at all
        {" lead.C01", ""},      {"in side.C01", "in side.C01"},                   {"\xff\xfe.C01", ""},
        {"\xed\xa0\x80.C01", ""}, {"\xc3\xa9t\xc3\xa9.C01", "\xc3\xa9t\xc3\xa9.C01"},
        {longest, longest},     {"a" + longest, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ListableEntry(c.entry), c.listed) << c.entry;
}

TEST(DownloadStateTest, ListClickChoosesOnlyStatsEntries) {
    DownloadState s;
    // Filled beforehand, so the test can tell an untouched string from one that was emptied.
    std::string server = "keep", local = "keep";
    // This is the line Done puts into an empty list; it can be clicked like a file, and its
    // missing suffix is what keeps it from being chosen.
    EXPECT_FALSE(s.ListClicked("No Files Found", "/k", server, local));
    EXPECT_EQ(server, "keep");
    EXPECT_EQ(s.status, "Idle...");
    EXPECT_TRUE(s.ListClicked("week3.C01", "/k", server, local));
    EXPECT_EQ(server, "week3.C01");
    EXPECT_EQ(local, "/k/week3.C01");
    EXPECT_EQ(s.status, "File selected");
}

TEST(DownloadStateTest, GetRoadsFollowTheTwoBoxes) {
    // A server name is enough for Fetch. Without one the local box decides: either kind of
    // separator gives Close, while a bare name or nothing gives OpenDialog.
    struct Case {
        const char* server;
        const char* local;
        DownloadState::GetRoad road;
    } cases[] = {
        {"w.C01", "", DownloadState::GetRoad::Fetch},
        {" ", "", DownloadState::GetRoad::Fetch},  // the box is tested untrimmed
        {"", "/k/w.C01", DownloadState::GetRoad::Close},
        {"", "C:\\k\\w.C01", DownloadState::GetRoad::Close},
        {"", "w.C01", DownloadState::GetRoad::OpenDialog},
        {"", "", DownloadState::GetRoad::OpenDialog},
    };
    for (const Case& c : cases) {
        // A fresh state for each row, since Fetch changes the status and both buttons.
        DownloadState s;
        EXPECT_EQ(s.GetClicked(c.server, c.local), c.road) << c.server << "|" << c.local;
    }
}

TEST(DownloadStateTest, ImportOutcomesGiveTheirStatus) {
    ImportResult done;
    done.outcome = ImportResult::Completed;
    ImportResult skipped = done;
    // Only the list is filled and the count keeps its default, so the 2 expected below comes from
    // the size of the list.
    skipped.skipped = {"line 3: bad", "line 9: bad"};
    ImportResult stopped;
    stopped.outcome = ImportResult::Stopped;
    // The outcome is left at its default, so the last check also holds that a result nobody filled
    // in does not read as a success.
    ImportResult refused;
    EXPECT_EQ(ImportStatus(done), "File imported successfully!");
    EXPECT_EQ(ImportStatus(skipped), "File imported; 2 lines were skipped.");
    EXPECT_EQ(ImportStatus(stopped), "Import stopped before the end of the file.");
    EXPECT_EQ(ImportStatus(refused), "File not imported.");
}

}  // namespace
}  // namespace kvx
