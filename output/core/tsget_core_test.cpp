/*
 * Runs the fetch state machine without a network. The backend here only records what the core asks
 * of it, so a test plays the network itself: it starts a read with GetURL, then calls OnProgress
 * and OnComplete with whatever the case needs. What the core raises lands in lists of progress,
 * documents and errors, which the checks read by index or from the back, so the order of the reads
 * within a test matters. Reads that end in a file use a temporary folder as the program folder,
 * and the tests write the received part files there themselves. File naming, credential splitting
 * and text decoding are also checked by direct calls.
 */
#include "output/core/tsget_core.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "season/temp_folder_test.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

// Keeps requests and cancelled keys in call order and never reports back. This fits the backend's
// rule that nothing is reported from inside StartRead or CancelRead, and it leaves a read pending
// until the test ends it.
struct FakeBackend : FetchBackend {
    std::vector<FetchRequest> started;
    std::vector<std::string> cancelled;
    void StartRead(const FetchRequest& r) override { started.push_back(r); }
    void CancelRead(const std::string& key) override { cancelled.push_back(key); }
};

// Stores the events in the order they are raised. Strings are copied, so the checks can run long
// after the event returned.
struct Recorder : FetchEvents {
    struct Progress {
        std::string text;
        int16_t status;
        int32_t done, total;
    };
    struct Doc {
        std::string document, key;
        int32_t type;
    };
    struct Err {
        std::string message;
        int16_t code;
    };
    std::vector<Progress> progress;
    std::vector<Doc> docs;
    std::vector<Err> errors;
    void DownloadProgress(const std::string& t, int16_t s, int32_t d, int32_t n) override {
        progress.push_back({t, s, d, n});
    }
    // The read's result is dropped here, so the tests see only the document, key and type of a
    // delivery.
    void DocReceived(const std::string& doc, const std::string& key, int32_t type, const FetchResult&) override {
        docs.push_back({doc, key, type});
    }
    void Error(const std::string& m, int16_t c) override { errors.push_back({m, c}); }
};

// A complete 200 answer. Neither pictureOk nor file is set, so picture and file reads must add
// their own part before completing with it.
FetchResult Ok(std::string bytes = {}, std::string charset = {}) {
    FetchResult r;
    r.transportOk = true;
    r.httpStatus = 200;
    r.httpReason = "OK";
    r.bytes = std::move(bytes);
    r.charset = std::move(charset);
    return r;
}

// Binary mode keeps line ends as they are on disk, which the check for "\r\n" in a type 4 file
// relies on.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TSGetCoreTest : public ::testing::Test {
protected:
    testing::TempFolder dir;
    FakeBackend backend;
    Recorder events;
    // Declared after the folder, backend and recorder because it is built from them and holds
    // references to the latter two; members are destroyed in reverse, so the core goes first.
    TSGetCore core{backend, events, dir.path()};

    // Reports statuses 1 to 6 and a successful end.
    void Succeed(const std::string& key, FetchResult result = Ok()) {
        // The statuses have to run up to 6 before the completion: a read that completes at another
        // status ends in an error even with a 200 answer. The byte counts rise from 10 to 60 of
        // 60.
        for (int s = 1; s <= 6; ++s) core.OnProgress(key, s, s * 10, 60);
        core.OnComplete(key, std::move(result));
    }
};

TEST_F(TSGetCoreTest, ProgressTextsAndUnknownStatuses) {
    const std::pair<int, const char*> known[] = {
        {1, "Finding the resource"},        {2, "Connecting..."},
        {3, "Redirected..."},               {4, "Beginning to receive data..."},
        {5, "Received more data..."},       {6, "Finished receiving data."},
        {10, "Retrieving from a cache..."}, {11, "Requesting the storage..."},
        {13, "MIME type..."},               {14, "Local file cache..."},
        {15, "Operating synchronously..."}, {16, "Completed synchronous operation"},
    };
    // One read carries all twelve known statuses. None of them ends it, not even 6 or 16, since
    // only OnComplete finishes a read.
    core.GetURL("http://h/a", "k");
    for (auto [status, text] : known) {
        // The total of 3000000000 lies above INT32_MAX (2147483647), so the event's 32-bit field
        // has to be clamped; plain narrowing would give a negative total.
        core.OnProgress("k", status, 5, 3000000000LL);
        ASSERT_FALSE(events.progress.empty());
        EXPECT_EQ(events.progress.back().text, text);
        EXPECT_EQ(events.progress.back().status, status);
        EXPECT_EQ(events.progress.back().done, 5);
        EXPECT_EQ(events.progress.back().total, INT32_MAX) << "a total beyond 32 bits saturates";
        EXPECT_EQ(core.LastStatus(), status);
    }
    EXPECT_TRUE(events.errors.empty());

    // 40000 does not fit an int16_t and would wrap to -25536, so it tests a status outside the
    // event's own range as well as the gaps between the known ones.
    for (int status : {0, 7, 8, 9, 12, 17, 40000}) {
        // Started anew on each pass, because the unknown status before it ended the read and freed
        // the key.
        core.GetURL("http://h/a", "u");
        size_t before = events.progress.size();
        core.OnProgress("u", status, 0, 0);
        EXPECT_EQ(events.progress.size(), before) << status;
        ASSERT_FALSE(events.errors.empty());
        EXPECT_EQ(events.errors.back().message, "Unknown Error") << status;
        EXPECT_EQ(backend.cancelled.back(), "u");
        EXPECT_FALSE(core.IsPending("u")) << "the key is free again";
        // 16 is the last status of the loop above, reported under the other key.
        EXPECT_EQ(core.LastStatus(), 16) << "unknown statuses leave LastStatus alone";
    }
}

TEST_F(TSGetCoreTest, CompletionBeforeFinishingGivesThePhasesMessage) {
    const std::pair<int, const char*> rows[] = {
        {1, "Trouble finding resource. Check Connection"},
        {2, "Could not Connect"},
        {3, "Trouble Redirecting"},
        {4, "Trouble while receiving"},
        {5, "Trouble receiving data"},
        {10, "Trouble retrieving from a cache"},
        {11, "Can't find file"},
        {13, "Trouble with MIME type"},
        {14, "Couldn't find local file cache"},
        {15, "Trouble operating synchronously"},
        {16, "Unknown Error"},  // although its progress text reads as done
        {0, "Unknown Error"},   // no status at all
    };
    // The answer is a good 200 with a body in all rows, so the read's own last status alone
    // decides the error. The row with status 0 follows the one with 16 and shares its message;
    // only the code tells them apart, showing that a new read starts at 0 and does not inherit the
    // component's last status.
    for (auto [status, message] : rows) {
        core.GetURL("http://h/a", "k");
        if (status != 0) core.OnProgress("k", status, 0, 0);
        core.OnComplete("k", Ok("body"));
        ASSERT_FALSE(events.errors.empty());
        EXPECT_EQ(events.errors.back().message, message);
        EXPECT_EQ(events.errors.back().code, status);
        EXPECT_FALSE(core.IsPending("k")) << "an error frees the key";
    }
    EXPECT_TRUE(events.docs.empty());
}

// Three sources of the error are checked in turn: a phase named by the backend, the read's own
// status when that phase is 0, and the HTTP status of an answer that arrived whole.
TEST_F(TSGetCoreTest, FailuresByTransportPhaseAndHttpStatus) {
    struct Row {
        int lastStatus;
        FetchResult result;
        const char* message;
        int16_t code;
    };
    // transportOk stays false and httpStatus 0, as for a connection that failed before any
    // response.
    auto failed = [](int16_t phase) {
        FetchResult r;
        r.failedPhase = phase;
        return r;
    };
    // The transport succeeds and a body is present, so only the HTTP status can keep the page from
    // being delivered as a document.
    auto http = [](int code, std::string reason) {
        FetchResult r = Ok("<html>error page</html>");
        r.httpStatus = code;
        r.httpReason = std::move(reason);
        return r;
    };
    // In the first row the read had reached status 2 but the backend names phase 1, and the error
    // carries 1: a named phase overrides the status. With phase 0 the statuses 4 and 5 come
    // through as the code. 404 and 410 map to code 11, the other HTTP failures here to 5. An empty
    // reason leaves "(HTTP 500)" with no trailing space.
    Row rows[] = {
        {2, failed(1), "Trouble finding resource. Check Connection", 1},
        {2, failed(2), "Could not Connect", 2},
        {3, failed(3), "Trouble Redirecting", 3},
        {4, failed(0), "Trouble while receiving", 4},
        {5, failed(0), "Trouble receiving data", 5},
        {6, http(404, "Not Found"), "Can't find file (HTTP 404 Not Found)", 11},
        {6, http(410, "Gone"), "Can't find file (HTTP 410 Gone)", 11},
        {6, http(401, "Unauthorized"), "Trouble receiving data (HTTP 401 Unauthorized)", 5},
        {6, http(500, ""), "Trouble receiving data (HTTP 500)", 5},
    };
    for (Row& row : rows) {
        core.GetURL("http://h/a", "k");
        for (int s = 1; s <= row.lastStatus; ++s) core.OnProgress("k", s, 0, 0);
        core.OnComplete("k", row.result);
        ASSERT_FALSE(events.errors.empty());
        EXPECT_EQ(events.errors.back().message, row.message);
        EXPECT_EQ(events.errors.back().code, row.code);
    }
    EXPECT_TRUE(events.docs.empty()) << "an error page never arrives as the document";
}

// A reaches status 6 before B reports 1 and 2. A's completion must be judged by its own 6: going
// by the component's last status, now 2, would turn it into "Could not Connect".
TEST_F(TSGetCoreTest, ReadsUnderTwoKeysKeepTheirOwnStatus) {
    core.GetURL("http://h/a", "A", 1);
    core.GetURL("http://h/b", "B", 1);
    for (int s = 1; s <= 6; ++s) core.OnProgress("A", s, 0, 0);
    core.OnProgress("B", 1, 0, 0);
    core.OnProgress("B", 2, 0, 0);
    EXPECT_EQ(core.LastStatus(), 2) << "the component's last status is the last of any read";
    core.OnComplete("A", Ok("text of A"));
    FetchResult refused;
    refused.failedPhase = 2;
    core.OnComplete("B", refused);
    ASSERT_EQ(events.docs.size(), 1u);
    EXPECT_EQ(events.docs[0].document, "text of A");
    EXPECT_EQ(events.docs[0].key, "A");
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].message, "Could not Connect");
}

TEST_F(TSGetCoreTest, KeysArePendingUntilTheReadEnds) {
    core.GetURL("http://h/a", "k");
    // Refused because "k" is still running. The message quotes the key as this call spelled it,
    // not as the pending read did.
    core.GetURL("http://h/b", "K");
    ASSERT_EQ(backend.started.size(), 1u) << "keys are matched ignoring case";
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].message, "A download is already running under the key \"K\". Wait until it has finished.");
    EXPECT_EQ(events.errors[0].code, kFetchKeyPending);

    Succeed("k");
    core.GetURL("http://h/a", "k");
    EXPECT_EQ(backend.started.size(), 2u) << "reusable after success";
    // A default result has no transport, phase or status, so it ends the new read with an error at
    // once, without any progress before it.
    core.OnComplete("k", FetchResult{});
    core.GetURL("http://h/a", "k");
    EXPECT_EQ(backend.started.size(), 3u) << "reusable after an error";

    core.CancelURL("k");
    EXPECT_EQ(backend.cancelled.back(), "k");
    size_t errors = events.errors.size();
    // Reports that arrive late, after the cancel, find no pending read under the key and must be
    // dropped without an error or a document. The one document counted below is from the first
    // successful read.
    core.OnProgress("k", 4, 0, 0);
    Succeed("k");
    EXPECT_EQ(events.errors.size(), errors) << "a cancelled read raises nothing more";
    EXPECT_EQ(events.docs.size(), 1u);
    core.GetURL("http://h/a", "k");
    EXPECT_EQ(backend.started.size(), 4u) << "reusable after a cancel";
}

TEST_F(TSGetCoreTest, DefaultsAndTheStickyFileType) {
    EXPECT_EQ(core.URL(), kDefaultFetchURL);
    EXPECT_EQ(core.CurrentFileType(), 1);
    // An empty URL falls back to the component's URL, an empty key to the default fetch key, and
    // the omitted type to the current one, which is 1 at the start.
    core.GetURL("", "");
    ASSERT_EQ(backend.started.size(), 1u);
    EXPECT_EQ(backend.started[0].key, "Wlsv Cbgi");
    EXPECT_EQ(backend.started[0].url, "https://korvex.example.com/");
    EXPECT_EQ(backend.started[0].as, ReadAs::Bytes);

    core.CancelURL("");
    EXPECT_TRUE(core.IsPending("Wlsv Cbgi")) << "an empty-key cancel aims at another key";
    core.CancelURL("wlsv cbgi");
    EXPECT_FALSE(core.IsPending("Wlsv Cbgi"));

    core.GetURL("http://h/p.png", "pic", 5);
    // With no type given, the 5 of the read before it still applies. This is the third read
    // started, hence index 2 below.
    core.GetURL("http://h/q.png", "pic2");
    EXPECT_EQ(backend.started[2].as, ReadAs::Picture) << "the last non-zero type stays current";
    EXPECT_EQ(core.FileType("pic2"), 5);
    // Changes the type of a read already under way; the read back in other letter case shows that
    // the accessors match keys as GetURL does.
    core.SetFileType("pic2", 1);
    EXPECT_EQ(core.FileType("PIC2"), 1);
    core.SetFilename("pic2", "/x/y");
    EXPECT_EQ(core.Filename("pic2"), "/x/y");
    EXPECT_THROW(core.FileType("nothing"), FetchKeyError);
    EXPECT_THROW(core.Filename("nothing"), FetchKeyError);
    EXPECT_THROW(core.SetFileType("nothing", 2), FetchKeyError);
}

// Runs one read after another through the same core and folder, so checks on the last document or
// error depend on the reads before them.
TEST_F(TSGetCoreTest, DeliversEachFileType) {
    core.GetURL("http://h/t", "t1", 1);
    // A lone E9 at the end is an incomplete UTF-8 sequence, so with no charset given the bytes are
    // read as code page 1252, where E9 is "é".
    Succeed("t1", Ok("caf\xE9"));  // not UTF-8: code page 1252
    core.GetURL("http://h/t", "t1u", 1);
    Succeed("t1u", Ok("caf\xC3\xA9", "UTF-8"));
    core.GetURL("http://h/t", "t2", 2);
    Succeed("t2", Ok("<body>a &amp; b</body>"));
    // A type outside 1 to 5 is handled as a page turned into text, like type 2, and the event
    // still reports the number asked for.
    core.GetURL("http://h/t", "t7", 7);
    Succeed("t7", Ok("<body>c</body>"));
    ASSERT_EQ(events.docs.size(), 4u);
    EXPECT_EQ(events.docs[0].document, "caf\u00E9");
    EXPECT_EQ(events.docs[1].document, "caf\u00E9");
    EXPECT_EQ(events.docs[2].document, "a & b");
    EXPECT_EQ(events.docs[3].document, "c");
    EXPECT_EQ(events.docs[3].type, 7);

    // Type 3: the whole temporary file becomes the named file.
    core.GetURL("http://h/dl/setup.exe?v=2", "t3", 3);
    ASSERT_EQ(backend.started.back().as, ReadAs::File);
    fs::path target = dir / "setup.exe";
    EXPECT_EQ(backend.started.back().target, target);
    FetchResult file = Ok();
    // The test writes the part file that a backend would have filled; the core has to move it to
    // the target and leave nothing behind.
    file.file = dir / "setup.exe.part";
    std::ofstream(file.file, std::ios::binary) << "MZ";
    Succeed("t3", file);
    EXPECT_EQ(events.docs.back().document, target.string());
    EXPECT_EQ(ReadAll(target), "MZ");
    EXPECT_FALSE(fs::exists(dir / "setup.exe.part"));

    // A folder under the download's name (come while the read ran): nothing
    // is delivered, the failure says why, and the temporary file goes.
    fs::create_directories(dir / "tool.exe");
    // The folder's path is given as an explicit target, so no name is derived from the URL and the
    // read starts although something already has that name. The conflict shows only when the
    // finished file is to be stored.
    core.GetURL("http://h/dl/tool.exe", "t3bad", 3, (dir / "tool.exe").string());
    FetchResult refused = Ok();
    refused.file = dir / "tool.exe.part";
    std::ofstream(refused.file, std::ios::binary) << "MZ";
    Succeed("t3bad", refused);
    // The last document is still that of the earlier download, so the failed one delivered
    // nothing.
    EXPECT_EQ(events.docs.back().key, "t3");
    EXPECT_EQ(events.errors.back().code, kFetchWriteFailed);
    EXPECT_EQ(events.errors.back().message,
              "The download could not be saved as " + (dir / "tool.exe").string() + ": Is a directory.");
    EXPECT_FALSE(fs::exists(refused.file));

    // A file read whose type the host changed to text: the text arrives and
    // the temporary file goes.
    core.GetURL("http://h/dl/notes.txt", "t3to1", 3);
    // The read was started as a file read, so its body arrives in a file and bytes stays empty.
    // The core must load the text from that file before it can deliver it as type 1.
    core.SetFileType("t3to1", 1);
    FetchResult notes = Ok();
    notes.file = dir / "notes.txt.part";
    std::ofstream(notes.file, std::ios::binary) << "hello";
    Succeed("t3to1", notes);
    EXPECT_EQ(events.docs.back().document, "hello");
    EXPECT_FALSE(fs::exists(notes.file));

    // Type 4: the page's text in the named file.
    core.GetURL("http://h/page.htm", "t4", 4, (dir / "page.txt").string());
    // Unlike type 3, the page is needed in memory, because its text is extracted first and only
    // the result is written to the target.
    EXPECT_EQ(backend.started.back().as, ReadAs::Bytes);
    Succeed("t4", Ok("<body>x</body>"));
    EXPECT_EQ(events.docs.back().document, (dir / "page.txt").string());
    EXPECT_EQ(ReadAll(dir / "page.txt"), "x\r\n");

    // The folder "none" does not exist and is not created for the download, so the write fails
    // after the read itself succeeded.
    core.GetURL("http://h/page.htm", "t4bad", 4, (dir / "none" / "page.txt").string());
    // Taken before the failing write and used again for the pictures below, where exactly one more
    // document may have come: the good picture.
    size_t docs = events.docs.size();
    Succeed("t4bad", Ok("<body>x</body>"));
    EXPECT_EQ(events.docs.size(), docs) << "an unwritable file is an error, not a document";
    EXPECT_EQ(events.errors.back().code, kFetchWriteFailed);
    EXPECT_EQ(events.errors.back().message, "The download could not be saved. Cannot write " +
                                                (dir / "none" / "page.txt").string() + ": No such file or directory.");

    // Type 5: the picture is the read's value.
    core.GetURL("http://h/p.png", "t5", 5);
    FetchResult picture = Ok();
    picture.pictureOk = true;
    Succeed("t5", picture);
    EXPECT_EQ(events.docs.back().document, "");
    EXPECT_EQ(events.docs.back().type, 5);
    core.GetURL("http://h/p.png", "t5bad", 5);
    // The transfer succeeds but pictureOk stays false, which alone makes a type 5 read fail.
    Succeed("t5bad", Ok("not a picture"));
    EXPECT_EQ(events.docs.size(), docs + 1);
    EXPECT_EQ(events.errors.back().message, "Trouble receiving data (not a picture)");
}

TEST_F(TSGetCoreTest, LocalNamesFromUrls) {
    std::ofstream(dir / "Korvex.exe") << "program";
    struct Row {
        const char* url;
        const char* name;  // empty: refused
    };
    const Row rows[] = {
        {"http://h/", ""},
        {"http://h", ""},
        {"http://h/a/..", ""},
        {"http://h/..%2Fx.exe", ""},
        {"http://h/a%5Cb.exe", ""},
        {"http://h/a%0Ab.exe", ""},
        {"http://h/.", ""},
        {"http://h/korvex.EXE", ""},  // an existing program file, in any case
        {"http://h/x.exe?y=1", "x.exe"},
        {"http://h/x.exe#top", "x.exe"},
        {"http://h/dir/my%20file.zip", "my file.zip"},
        {"http://h/ok.exe", "ok.exe"},
    };
    for (const Row& row : rows) {
        std::string why;
        EXPECT_EQ(LocalNameFromURL(row.url, dir.path(), &why), row.name) << row.url;
        // A reason is given exactly when the name is refused, so callers can rely on either one.
        EXPECT_EQ(why.empty(), *row.name != 0) << row.url;
    }

    core.GetURL("http://h/..%2Fx.exe", "k", 3);
    // Both file types are refused at the start, and the same key can be used again because a
    // refusal leaves nothing pending. The message names the file only, without the URL or its
    // credentials.
    core.GetURL("http://user:secret@h/Korvex.exe", "k", 4);
    EXPECT_TRUE(backend.started.empty()) << "a refused name starts nothing";
    ASSERT_EQ(events.errors.size(), 2u);
    EXPECT_EQ(events.errors[1].message,
              "The download cannot be saved. A file named \"Korvex.exe\" already exists in the program folder.");
    EXPECT_FALSE(core.IsPending("k"));
    EXPECT_EQ(ReadAll(dir / "Korvex.exe"), "program");

    core.GetURL("http://h/", "k", 1);
    EXPECT_EQ(backend.started.size(), 1u) << "text reads need no file name";
}

TEST_F(TSGetCoreTest, CredentialsLeaveTheUrl) {
    // User and password are decoded ("%40" becomes "@") and travel in their own fields, while
    // host, port and path stay in the URL unchanged.
    core.GetURL("http://me:p%40ss@h:8080/predictions/korvex.rtf", "k");
    ASSERT_EQ(backend.started.size(), 1u);
    EXPECT_EQ(backend.started[0].url, "http://h:8080/predictions/korvex.rtf");
    EXPECT_EQ(backend.started[0].user, "me");
    EXPECT_EQ(backend.started[0].password, "p@ss");

    // Set after the first read, so it applies only from the next one on, and only where the URL
    // brings no user.
    core.SetCredentials("host-user", "pw");
    core.GetURL("http://h/x", "k2");
    EXPECT_EQ(backend.started[1].user, "host-user");
    EXPECT_EQ(backend.started[1].password, "pw");
    core.GetURL("http://other:o@h/x", "k3");
    EXPECT_EQ(backend.started[2].user, "other") << "the URL's own user wins";

    EXPECT_EQ(SplitURLCredentials("http://h/a@b").url, "http://h/a@b") << "an @ in the path is no user";
}

TEST(DecodeFetchedText, ByCharsetThenUtf8ThenCodePage) {
    // The UTF-8 byte order mark is dropped and does not become part of the text.
    EXPECT_EQ(DecodeFetchedText("\xEF\xBB\xBFok", ""), "ok");
    EXPECT_EQ(DecodeFetchedText("\xC3\xA9", ""), "\u00E9");
    // The same two bytes that gave one "é" above become two characters, because the label is
    // followed even though the bytes are valid UTF-8.
    EXPECT_EQ(DecodeFetchedText("\xC3\xA9", "ISO-8859-1"), "\u00C3\u00A9") << "a label wins";
    // 93 and 94 cannot begin a UTF-8 sequence, so the whole text falls back to code page 1252,
    // where they are curly quotes.
    EXPECT_EQ(DecodeFetchedText("\x93q\x94", ""), "\u201Cq\u201D");
    // The label is recognised in quotes and in lower case. Once UTF-8 is declared, a broken byte
    // becomes U+FFFD; there is no fallback to code page 1252, which would have given "é".
    EXPECT_EQ(DecodeFetchedText("a\xE9", "\"utf-8\""), "a\uFFFD");
    EXPECT_EQ(DecodeFetchedText("\xC3\xA9", "koi8-r"), "\u00E9") << "an unread label falls back";
    EXPECT_TRUE(DecodesCharset("ISO-8859-1"));
    EXPECT_FALSE(DecodesCharset("koi8-r"));
}

}  // namespace
}  // namespace kvx
