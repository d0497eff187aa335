#include "output/core/ftp_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <algorithm>
#include <vector>

#include "output/core/ftp_test_server_test.h"
#include "platform/full_disk_test.h"
#include "platform/peak_memory_test.h"
#include "platform/gone_process_test.h"
#include "platform/replace_file.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::FtpTestServer;
using testing::ReadWholeFile;
using testing::WriteTestFile;

struct Event {
    std::string kind;
    int code = 0;
    long error = 0;
    std::string text{};
};

// Records the control's events (raised on its worker) for the test thread.
class Recorder : public FtpEvents {
public:
    void Connected() override { Add({"Connected"}); }
    void DirItem(const std::string& e) override { Add({"DirItem", 0, 0, e}); }
    void Done(int code, long error, const std::string& text) override { Add({"Done", code, error, text}); }
    void Progress(int64_t bytes) override {
        std::lock_guard lock(m_);
        progress_ = bytes;
        cv_.notify_all();
    }
    void Disconnected() override { Add({"Disconnected"}); }

    // Waits for the Done of `code`; null after the bound.
    const Event* WaitDone(int code, int seconds = 20) {
        std::unique_lock lock(m_);
        const Event* found = nullptr;
        cv_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (const Event& e : events_)
                if (e.kind == "Done" && e.code == code) return (found = &e) != nullptr;
            return false;
        });
        return found;
    }
    // The Dones of gets, once `n` have come or the bound has passed.
    std::vector<Event> WaitGets(size_t n) {
        std::unique_lock lock(m_);
        std::vector<Event> gets;
        cv_.wait_for(lock, std::chrono::seconds(20), [&] {
            gets.clear();
            for (const Event& e : events_)
                if (e.kind == "Done" && e.code == kFtpGet) gets.push_back(e);
            return gets.size() >= n;
        });
        return gets;
    }
    bool WaitProgress(int64_t atLeast) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return progress_ >= atLeast; });
    }
    std::vector<Event> Events() {
        std::lock_guard lock(m_);
        return events_;
    }
    std::vector<std::string> Items() {
        std::vector<std::string> out;
        for (const Event& e : Events())
            if (e.kind == "DirItem") out.push_back(e.text);
        return out;
    }
    int64_t LastProgress() {
        std::lock_guard lock(m_);
        return progress_;
    }

private:
    void Add(Event e) {
        std::lock_guard lock(m_);
        events_.push_back(std::move(e));
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    int64_t progress_ = -1;
};

class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() /
                ("kvx_ftp_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        root_ = base_ / "root";
        local_ = base_ / "local";
        fs::create_directories(local_);
        week1_ = WriteTestFile(root_ / "pub/stats/week1.C01", 3000);
        WriteTestFile(root_ / "pub/stats/notes.txt", 10);
        WriteTestFile(root_ / "ftp/pub/stats/week2.C01", 500);
        fs::create_directories(root_ / "pub/empty");
        // Loopback must never go through a proxy named in the environment.
        setenv("ftp_proxy", "http://127.0.0.1:9", 1);
        setenv("all_proxy", "http://127.0.0.1:9", 1);
    }
    void TearDown() override {
        unsetenv("ftp_proxy");
        unsetenv("all_proxy");
        fs::remove_all(base_);
    }
    void Login(FtpControl& c, const FtpTestServer& s, const std::string& user = "anonymous",
               const std::string& password = "guest@example.com") {
        c.Host = s.Host();
        c.UserName = user;
        c.Password = password;
    }
    // The connect sequence as the window queues it.
    void ConnectAndList(FtpControl& c, const std::string& dir) {
        c.Connect();
        c.RemoteDirectory = dir;
        c.ChangeDirectory();
        c.ListDirectory("*.*");
    }
    // Fetches a remote file into the local folder under the same name.
    void Get(FtpControl& c, const std::string& name) {
        c.RemoteFile = name;
        c.LocalFile = (local_ / name).string();
        c.GetFile();
    }
    std::vector<std::string> LocalFiles() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(local_)) out.push_back(e.path().filename().string());
        return out;
    }

    fs::path base_, root_, local_;
    std::string week1_;
};

TEST_F(FtpClientTest, AddressesKeepAbsoluteDirectoriesAndEscapeNames) {
    struct Case {
        std::string dir, file, url;
    } cases[] = {
        {"/pub/stats", "", "ftp://h:21/%2Fpub/stats/"},
        {"/ftp/pub/stats/", "a b.C01", "ftp://h:21/%2Fftp/pub/stats/a%20b.C01"},
        {"pub", "x/y.C01", "ftp://h:21/pub/x%2Fy.C01"},
        {"", "", "ftp://h:21/"},
        {"/", "", "ftp://h:21/%2F/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FtpUrl("h:21", c.dir, c.file), c.url) << c.dir << " " << c.file;
    EXPECT_EQ(FtpUrl("user@evil", "", ""), "ftp://user_evil/");
}

TEST_F(FtpClientTest, ConnectChangesDirectoryAndListsNamesOnEitherLogin) {
    FtpTestServer server(root_);
    ASSERT_GT(server.Port(), 0);
    struct Case {
        std::string user, password, dir;
        std::vector<std::string> names;
    } cases[] = {
        {"anonymous", "guest@example.com", "/pub/stats", {"notes.txt", "week1.C01"}},
        {"stats", "secret", "/ftp/pub/stats", {"week2.C01"}},
        {"anonymous", "guest@example.com", "/pub/empty", {}},
    };
    for (const Case& c : cases) {
        Recorder rec;
        CurlFtpControl ftp(rec);
        Login(ftp, server, c.user, c.password);
        ConnectAndList(ftp, c.dir);
        const Event* list = rec.WaitDone(kFtpList);
        ASSERT_TRUE(list) << c.dir;
        EXPECT_EQ(list->error, 0) << list->text;
        auto items = rec.Items();
        std::sort(items.begin(), items.end());
        EXPECT_EQ(items, c.names) << c.dir;
        const auto events = rec.Events();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0].kind, "Connected");
        EXPECT_EQ(events[1].kind, "Done");
        EXPECT_EQ(events[1].code, kFtpChangeDirectory);
        EXPECT_EQ(ftp.CurrentDirectory(), c.dir);
    }
}

TEST_F(FtpClientTest, GetReusesTheLoginAndWritesTheWholeFileOnly) {
    FtpTestServer server(root_);
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    Get(ftp, "week1.C01");
    const Event* got = rec.WaitDone(kFtpGet);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, 0) << got->text;
    EXPECT_EQ(ReadWholeFile(local_ / "week1.C01"), week1_);
    EXPECT_EQ(rec.LastProgress(), static_cast<int64_t>(week1_.size()));
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"week1.C01"});

    ftp.Disconnect();
    ASSERT_TRUE(rec.WaitDone(kFtpDisconnect));
    const auto events = rec.Events();
    EXPECT_EQ(events[events.size() - 2].kind, "Disconnected");
}

mode_t ModeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A fetched file is no more private than any file the program writes: its
// temporary file is made for the user alone, the file it becomes is not.
TEST_F(FtpClientTest, AFetchedFileHasTheModeOfAWrittenFile) {
    FtpTestServer server(root_);
    const mode_t before = ::umask(027);
    ASSERT_TRUE(ReplaceFileAtomically(local_ / "written", "x"));
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    Get(ftp, "week1.C01");
    const Event* got = rec.WaitDone(kFtpGet);
    ::umask(before);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, 0) << got->text;
    EXPECT_EQ(ModeOf(local_ / "written"), 0640);
    EXPECT_EQ(ModeOf(local_ / "week1.C01"), ModeOf(local_ / "written"));
}

TEST_F(FtpClientTest, FailuresCarryTheReplyAndDropTheRestOfTheSequence) {
    FtpTestServer server(root_);
    struct Case {
        const char* what;
        std::string password, dir;
        int failing;
        long error;
    } cases[] = {
        {"wrong password", "wrong", "/pub/stats", kFtpConnect, 530},
        {"missing directory", "secret", "/pub/nothing", kFtpChangeDirectory, 550},
    };
    for (const Case& c : cases) {
        Recorder rec;
        CurlFtpControl ftp(rec);
        Login(ftp, server, "stats", c.password);
        ConnectAndList(ftp, c.dir);
        const Event* failed = rec.WaitDone(c.failing);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->error, c.error) << c.what << ": " << failed->text;
        EXPECT_FALSE(failed->text.empty());
        EXPECT_EQ(failed->text.find(c.password), std::string::npos) << c.what;
        // The list queued behind it never runs.
        ftp.Disconnect();
        ASSERT_TRUE(rec.WaitDone(kFtpDisconnect));
        for (const Event& e : rec.Events()) EXPECT_NE(e.code, kFtpList) << c.what;
    }
}

TEST_F(FtpClientTest, RefusedConnectionReportsTheLibraryError) {
    // A port that was just free: nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    Recorder rec;
    CurlFtpControl ftp(rec);
    ftp.Host = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    ftp.UserName = "anonymous";
    ftp.Password = "x";
    ConnectAndList(ftp, "/pub/stats");
    const Event* failed = rec.WaitDone(kFtpConnect);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error, 7);  // could not connect
}

TEST_F(FtpClientTest, FailedGetsLeaveNoFileAndTheConnectionUsable) {
    FtpTestServer server(root_);
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    ASSERT_TRUE(rec.WaitDone(kFtpList));

    Get(ftp, "missing.C01");
    ftp.RemoteFile = "week1.C01";
    ftp.LocalFile = (local_ / "no such folder" / "week1.C01").string();
    ftp.GetFile();
    ftp.LocalFile = (local_ / "week1.C01").string();
    ftp.GetFile();
    const std::vector<Event> gets = rec.WaitGets(3);
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[0].error, 550) << gets[0].text;
    EXPECT_EQ(gets[1].error, 23) << gets[1].text;  // the local file cannot be written
    EXPECT_EQ(gets[2].error, 0) << gets[2].text;
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"week1.C01"});
}

// A disk that takes a fetched file in part only, or a folder under its name:
// the failure gives the system's reason and leaves nothing. A small file is
// still in the stream's buffer when the transfer ends, and is refused then.
TEST_F(FtpClientTest, AGetTheDiskRefusesSaysWhyAndLeavesNothing) {
    WriteTestFile(root_ / "pub/stats/big.C01", 400000);
    fs::create_directories(local_ / "week2.C01");
    FtpTestServer server(root_);
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    ASSERT_TRUE(rec.WaitDone(kFtpList));
    std::vector<Event> gets;
    {
        kvx::testing::FullDisk full(1000);
        Get(ftp, "big.C01");
        Get(ftp, "week1.C01");
        gets = rec.WaitGets(2);
    }
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].error, 23);
    EXPECT_EQ(gets[0].text, "Cannot write " + (local_ / "big.C01").string() + ": File too large");
    EXPECT_EQ(gets[1].error, 23);
    EXPECT_EQ(gets[1].text, "Cannot write " + (local_ / "week1.C01").string() + ": File too large");

    // The file whole, a folder under its name.
    ftp.RemoteFile = "week1.C01";
    ftp.LocalFile = (local_ / "week2.C01").string();
    ftp.GetFile();
    gets = rec.WaitGets(3);
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[2].error, 23);
    EXPECT_EQ(gets[2].text, "Cannot write " + (local_ / "week2.C01").string() + ": Is a directory");
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"week2.C01"});
    EXPECT_TRUE(fs::is_empty(local_ / "week2.C01"));
}

TEST_F(FtpClientTest, ServerStoppedMidTransferFailsTheGetAndLeavesNoFile) {
    WriteTestFile(root_ / "pub/stats/big.C01", 400000);
    FtpTestServer server(root_, 40000);
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    Get(ftp, "big.C01");
    ASSERT_TRUE(rec.WaitProgress(1));
    server.Stop();
    const Event* got = rec.WaitDone(kFtpGet);
    ASSERT_TRUE(got);
    EXPECT_NE(got->error, 0);
    EXPECT_TRUE(LocalFiles().empty());
}

TEST_F(FtpClientTest, DestroyingMidTransferAbortsAtOnceWithoutLateEvents) {
    WriteTestFile(root_ / "pub/stats/big.C01", 400000);
    FtpTestServer server(root_, 20000);
    Recorder rec;
    auto ftp = std::make_unique<CurlFtpControl>(rec);
    Login(*ftp, server);
    ConnectAndList(*ftp, "/pub/stats");
    Get(*ftp, "big.C01");
    ftp->Disconnect();
    ASSERT_TRUE(rec.WaitProgress(1));
    const auto before = rec.Events().size();
    const auto start = std::chrono::steady_clock::now();
    ftp.reset();
    // The bound only catches a hang: the whole transfer would take 20 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(rec.Events().size(), before);
    for (const Event& e : rec.Events()) EXPECT_NE(e.code, kFtpGet);
    EXPECT_TRUE(LocalFiles().empty());
}

// A file beyond the bound is refused whether the server announces its size
// (refused before the transfer) or announces none and never stops sending (cut
// at the bound): the partial file is removed, the message says why, the
// memory stays small, and the connection still fetches a proper file. A
// server that announces less than it sends gets no more than it announced,
// and the read fails.
TEST_F(FtpClientTest, AFileBeyondTheBoundIsRefusedAndNothingIsLeft) {
    WriteTestFile(root_ / "pub/stats/big.C01", 5 * 1024 * 1024);
    WriteTestFile(root_ / "pub/stats/endless.C01", 10);        // announced: none
    WriteTestFile(root_ / "pub/stats/endless-small.C01", 10);  // announced: 10 bytes
    const std::string unsized = WriteTestFile(root_ / "pub/stats/unsized.C01", 3000);  // announced: none
    FtpTestServer server(root_, 0, 60, true);
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    ASSERT_TRUE(rec.WaitDone(kFtpList));
    auto gets = [&](size_t n) {
        std::vector<Event> out;
        for (int i = 0; i < 800 && out.size() < n; ++i) {
            out.clear();
            for (const Event& e : rec.Events())
                if (e.code == kFtpGet) out.push_back(e);
            if (out.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return out;
    };
    // A stale temporary file of an earlier, killed fetch of the same file, and
    // a user's file named as earlier versions named theirs, which stays.
    std::ofstream(local_ / ".endless.C01.orig12") << "the user's";
    std::ofstream(TemporaryFileFor(local_ / ".endless.C01.Ab12Cd", testing::GonePid())) << "half";
    testing::PeakGrowth peak;
    const auto start = std::chrono::steady_clock::now();
    for (const char* name : {"big.C01", "endless.C01", "endless-small.C01", "week1.C01"}) Get(ftp, name);
    std::vector<Event> got = gets(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    for (int i : {0, 1}) {
        EXPECT_EQ(got[i].error, kFtpFileTooLarge) << got[i].text;
        EXPECT_NE(got[i].text.find("is larger than 4 MB, more than any statistics file; it was not kept."),
                  std::string::npos)
            << got[i].text;
    }
    EXPECT_EQ(got[0].text.rfind("The file big.C01 ", 0), 0u) << got[0].text;
    EXPECT_EQ(got[1].text.rfind("The file endless.C01 ", 0), 0u) << got[1].text;
    EXPECT_NE(got[2].error, 0);
    EXPECT_EQ(got[3].error, 0) << got[3].text;
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    EXPECT_LT(peak.Kb(), 32 * 1024);
    std::vector<std::string> left = LocalFiles();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".endless.C01.orig12", "week1.C01"}));

    // The bound is the control's role: a smaller one refuses a smaller file.
    ftp.MaxFileBytes = 1000;
    Get(ftp, "week1.C01");
    got = gets(5);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[4].error, kFtpFileTooLarge) << got[4].text;
    EXPECT_NE(got[4].text.find("larger than 1000 bytes"), std::string::npos) << got[4].text;
    EXPECT_EQ(ReadWholeFile(local_ / "week1.C01"), week1_);  // the earlier copy stays

    // At the edge, whether the size is announced or not: one byte more than
    // the bound is refused, a file of exactly the bound is kept.
    fs::remove(local_ / "week1.C01");
    size_t n = got.size();
    const std::pair<std::string, std::string> files[] = {{"week1.C01", week1_}, {"unsized.C01", unsized}};
    for (const auto& [name, content] : files) {
        for (const int64_t bound : {static_cast<int64_t>(content.size()) - 1, static_cast<int64_t>(content.size())}) {
            SCOPED_TRACE(name + " with a bound of " + std::to_string(bound));
            ftp.MaxFileBytes = bound;
            Get(ftp, name);
            got = gets(++n);
            ASSERT_EQ(got.size(), n);
            if (bound < static_cast<int64_t>(content.size())) {
                EXPECT_EQ(got.back().error, kFtpFileTooLarge) << got.back().text;
                EXPECT_FALSE(fs::exists(local_ / name));
            } else {
                EXPECT_EQ(got.back().error, 0) << got.back().text;
                EXPECT_TRUE(ReadWholeFile(local_ / name) == content);
            }
        }
    }
}

// A listing that never ends is cut at its bound: by names (ten thousand kept
// and shown) or by bytes (one line without end: nothing kept). The connection
// stays in use.
TEST_F(FtpClientTest, AListingBeyondTheBoundIsCutAndTheNamesKeptAreShown) {
    fs::create_directories(root_ / "pub/endless");
    fs::create_directories(root_ / "pub/endless-line");
    FtpTestServer server(root_, 0, 60, true);
    struct Case {
        const char* dir;
        size_t names;
    } cases[] = {{"/pub/endless", kMaxFtpListingEntries}, {"/pub/endless-line", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        Recorder rec;
        CurlFtpControl ftp(rec);
        Login(ftp, server);
        testing::PeakGrowth peak;
        ConnectAndList(ftp, c.dir);
        const Event* list = rec.WaitDone(kFtpList);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->error, kFtpListingCut);
        EXPECT_EQ(list->text, "The server's list was cut short after " + std::to_string(c.names) +
                                  " names: Korvex reads at most 10000 names or 1 MB of a list.");
        const auto items = rec.Items();
        ASSERT_EQ(items.size(), c.names);
        if (c.names) {
            EXPECT_EQ(items.front(), "w000001000.C01");
            EXPECT_EQ(items.back(), "w000010999.C01");
        }
        std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
        EXPECT_LT(peak.Kb(), 32 * 1024);
        // Still logged in: a file of another folder comes whole.
        ftp.RemoteDirectory = "/pub/stats";
        ftp.ChangeDirectory();
        Get(ftp, "week1.C01");
        const Event* got = rec.WaitDone(kFtpGet);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->error, 0) << got->text;
        EXPECT_EQ(ReadWholeFile(local_ / "week1.C01"), week1_);
        fs::remove(local_ / "week1.C01");
    }
}

}  // namespace
}  // namespace kvx

namespace kvx {
namespace {

// An event handler that throws on the worker (out of memory, say) fails that
// operation as a failure the window tells, and the control serves the next
// one; a report of the failure that throws as well is dropped, never the end
// of the program.
TEST_F(FtpClientTest, AnEventThatThrowsFailsItsOperationAndTheControlGoesOn) {
    class Throwing : public Recorder {
    public:
        explicit Throwing(bool doneThrows) : doneThrows_(doneThrows) {}
        void DirItem(const std::string&) override { throw std::bad_alloc(); }
        void Done(int code, long error, const std::string& text) override {
            Recorder::Done(code, error, text);
            if (doneThrows_ && code == kFtpList) throw std::runtime_error("no room to tell");
        }

    private:
        bool doneThrows_;
    };
    FtpTestServer server(root_);
    for (bool doneThrows : {false, true}) {
        SCOPED_TRACE(doneThrows ? "the report throws too" : "the listing throws");
        Throwing rec(doneThrows);
        CurlFtpControl ftp(rec);
        Login(ftp, server);
        ConnectAndList(ftp, "/pub/stats");
        const Event* list = rec.WaitDone(kFtpList);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->error, CURLE_FAILED_INIT);
        EXPECT_EQ(list->text, "There was not enough memory.");
        ftp.Disconnect();
        EXPECT_TRUE(rec.WaitDone(kFtpDisconnect));
    }
}

// A line break in a name would end its command early and make the rest a
// command of its own, run with the user's rights.
TEST_F(FtpClientTest, NamesHoldingControlCharactersAreRefusedAndNeverReachTheServer) {
    for (const char* ok : {"anonymous", "guest@example.com", "/pub/stats", "a b.C01", "caf\xC3\xA9"})
        EXPECT_TRUE(FtpSendable(ok)) << ok;
    for (const std::string& bad : {std::string("a\rb"), std::string("a\nb"), std::string("a\tb"), std::string("a\x7F"),
                                  std::string("a\0b", 3), std::string("\x1B")})
        EXPECT_FALSE(FtpSendable(bad));

    FtpTestServer server(root_);
    const std::string injected = "\r\nDELE week1.C01\r\nX";
    struct Case {
        const char* what;
        std::string user, password, dir, file;
        int failing;
        const char* named;
    } cases[] = {
        {"user", "anonymous" + injected, "guest@example.com", "/pub/stats", "", kFtpConnect, "user name"},
        {"password", "stats", "secret" + injected, "/pub/stats", "", kFtpConnect, "password"},
        {"directory", "stats", "secret", "/pub/stats" + injected, "", kFtpChangeDirectory, "directory"},
        {"file", "stats", "secret", "/pub/stats", "week1.C01" + injected, kFtpGet, "server file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.Commands().size();
        {
            Recorder rec;
            CurlFtpControl ftp(rec);
            Login(ftp, server, c.user, c.password);
            ConnectAndList(ftp, c.dir);
            if (!c.file.empty()) {
                EXPECT_TRUE(rec.WaitDone(kFtpList));
                Get(ftp, c.file);
            }
            if (const Event* refused = rec.WaitDone(c.failing, 10)) {
                EXPECT_EQ(refused->error, kFtpUnsendable) << refused->text;
                EXPECT_NE(refused->text.find(c.named), std::string::npos) << refused->text;
                EXPECT_EQ(refused->text.find("secret"), std::string::npos);
            } else {
                ADD_FAILURE() << "no answer";
            }
            EXPECT_TRUE(LocalFiles().empty());
            // Whatever is queued behind a refused login or directory never runs.
            ftp.Disconnect();
            EXPECT_TRUE(rec.WaitDone(kFtpDisconnect, 10));
            if (c.failing != kFtpGet) {
                for (const Event& e : rec.Events()) EXPECT_NE(e.code, kFtpList);
            }
        }
        // What the server received holds no line of the injected text: a
        // refused login sent nothing at all, a refused path left the login's
        // commands only.
        const std::string commands = server.Commands().substr(before);
        EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
        EXPECT_EQ(commands.find("'X'"), std::string::npos) << commands;
        if (c.failing == kFtpConnect) {
            EXPECT_EQ(commands.find("USER"), std::string::npos) << commands;
        } else {
            EXPECT_NE(commands.find("'USER stats'"), std::string::npos) << commands;
        }
    }
}

// The longest name the window lists is fetched and kept under that name, and
// its temporary name fits a file name whatever the process id.
TEST_F(FtpClientTest, TheLongestListedNameIsFetchedAndKept) {
    const std::string name = std::string(kMaxFtpFetchedNameBytes - 4, 'a') + ".C01";
    const std::string body = WriteTestFile(root_ / "pub/stats" / name, 100);
    FtpTestServer server(root_);
    Recorder rec;
    CurlFtpControl ftp(rec);
    Login(ftp, server);
    ConnectAndList(ftp, "/pub/stats");
    Get(ftp, name);
    const Event* got = rec.WaitDone(kFtpGet);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, 0) << got->text;
    EXPECT_EQ(ReadWholeFile(local_ / name), body);
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{name});
    EXPECT_LE(TemporaryFileFor(local_ / ("." + name + ".XXXXXX"), 2147483647).filename().string().size(), 255u);
}

}  // namespace
}  // namespace kvx
