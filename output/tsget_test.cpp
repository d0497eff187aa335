/*
 * Runs TSGet against answers routed on a LoopbackServer and checks its signals, the files it
 * leaves on disk and the requests the server saw. The fixture's handlers append what TSGet signals
 * to lists; a test starts reads with GetURL, lets WaitForOutcomes run the event loop until enough
 * reads have ended, then compares the lists. Outcomes add up over a whole test, so a wait names
 * the total so far, not the number of new reads. The two HttpRead tests call the redirect, origin
 * and bound rules directly, with no server and no event loop.
 */
#include "output/tsget.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "output/http_read.h"
#include "output/loopback_server_test.h"
#include "platform/address_space_bound_test.h"
#include "platform/full_disk_test.h"
#include "platform/peak_memory_test.h"
#include "platform/qt/hostile_pictures_test.h"
#include "platform/settings.h"
#include "season/temp_folder_test.h"
#include "platform/gone_process_test.h"
#include "platform/replace_file.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;

// The longest wait in milliseconds. A wait returns as soon as its condition holds, so the full
// time is spent only when an expected event fails to come.
constexpr int kWaitMs = 5000;

// Opened as binary so that CR LF pairs compare byte for byte. A file that cannot be opened gives
// an empty string, the same as an empty file, so a comparison proves something only against text
// that is not empty.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A component in a fresh program folder, recording what it raises.
class TSGetTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: get goes before the server it reads from and the
    // folder it writes into.
    testing::TempFolder dir;
    LoopbackServer server;
    std::unique_ptr<TSGet> get;
    // The arguments of one DocReceived signal, copied so that a test can look at them after the
    // handler has returned.
    struct Doc {
        QString document, key;
        qint32 type;
        TSGetRead read;
    };
    // The status of each DownloadProgress signal in order of arrival. The list runs on across the
    // reads of a test, so its front belongs to the first read and its back to the latest.
    std::vector<int> statuses;
    std::vector<Doc> docs;
    // Message and code of each Error signal, in order of arrival.
    std::vector<std::pair<QString, qint16>> errors;

    // KORVEX_HOME is set before TSGet is made, so the component finds the fresh folder from its
    // construction on; a type 3 read given no path of its own lands there. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        setenv("KORVEX_HOME", dir.path().c_str(), 1);
        get = std::make_unique<TSGet>();
        QObject::connect(get.get(), &TSGet::DownloadProgress, [this](const QString&, qint16 s, qint32, qint32) {
            statuses.push_back(s);
        });
        QObject::connect(get.get(), &TSGet::DocReceived,
                         [this](const QString& d, const QString& k, qint32 t, const TSGetRead& r) {
                             docs.push_back({d, k, t, r});
                         });
        QObject::connect(get.get(), &TSGet::Error,
                         [this](const QString& m, qint16 c) { errors.emplace_back(m, c); });
    }
    // The environment belongs to the whole process, so the variable is removed before the next
    // test can inherit a folder that is not its own.
    void TearDown() override { unsetenv("KORVEX_HOME"); }

    // A read that ends adds to one of the two lists. A cancelled read adds to neither, so it must
    // not be counted in a wait.
    size_t Outcomes() const { return docs.size() + errors.size(); }
    // Waits (bounded) until n reads have ended.
    bool WaitForOutcomes(size_t n) {
        // qWaitFor keeps the event loop running, without which no reply would be processed. The
        // test is for at least n, so a surplus outcome passes here and has to be caught by the
        // exact list sizes checked afterwards.
        return QTest::qWaitFor([&] { return Outcomes() >= n; }, kWaitMs);
    }
};

// Each read is awaited before the next starts, so the index in docs follows the order of the
// GetURL calls. The same page is read as type 2, which hands over its text, and as type 4, which
// writes that text to a given file and hands over the path.
TEST_F(TSGetTest, EachFileTypeArrives) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    server.Route("/t.txt", LoopbackServer::Ok("caf\xC3\xA9", "text/plain; charset=utf-8"));
    // These three bytes are not valid UTF-8, so the Cyrillic text expected below can come out only
    // if the charset named in the header is used.
    server.Route("/cyr.txt", LoopbackServer::Ok("\xCF\xF0\xE8", "text/plain; charset=windows-1251"));
    server.Route("/p.htm", LoopbackServer::Ok("<title>T</title><body>a&amp;b</body>", "text/html"));
    server.Route("/dl/tool.exe", LoopbackServer::Ok(QByteArray(20000, 'Z'), "application/octet-stream"));
    server.Route("/pic.png", LoopbackServer::Ok(png, "image/png"));

    fs::path tool = dir / "tool.exe";
    bool toolSeenEarly = false;
    QObject::connect(get.get(), &TSGet::DownloadProgress, [&](const QString&, qint16 s, qint32, qint32) {
        // While three documents are in, the fourth read, tool.exe, is the one under way, so the
        // progress of the other reads is left out. The flag is only ever raised, so one early
        // sighting is enough to fail the test.
        if ((s == 4 || s == 5) && docs.size() == 3) toolSeenEarly |= fs::exists(tool);
    });

    get->GetURL(server.Url("/t.txt"), "t1", 1);
    ASSERT_TRUE(WaitForOutcomes(1));
    get->GetURL(server.Url("/p.htm"), "t2", 2);
    ASSERT_TRUE(WaitForOutcomes(2));
    get->GetURL(server.Url("/cyr.txt"), "t1c", 1);
    ASSERT_TRUE(WaitForOutcomes(3));
    get->GetURL(server.Url("/dl/tool.exe"), "t3", 3);
    ASSERT_TRUE(WaitForOutcomes(4));
    get->GetURL(server.Url("/p.htm"), "t4", 4, QString::fromStdString((dir / "page.txt").string()));
    ASSERT_TRUE(WaitForOutcomes(5));
    get->GetURL(server.Url("/pic.png"), "t5", 5);
    ASSERT_TRUE(WaitForOutcomes(6));

    // The text after the assertion is evaluated only on failure, so errors[0] is not touched when
    // the list is empty.
    ASSERT_TRUE(errors.empty()) << errors[0].first.toStdString();
    ASSERT_EQ(docs.size(), 6u);
    EXPECT_EQ(docs[0].document, QString::fromUtf8("caf\u00E9"));
    EXPECT_EQ(docs[0].key, "t1");
    // The title comes first, then an empty line, then the body with its entity decoded: a&amp;b
    // becomes a&b.
    EXPECT_EQ(docs[1].document, "T\r\n\r\na&b");
    EXPECT_EQ(docs[2].document, QString::fromUtf8("\u041F\u0440\u0438")) << "by the response's charset";
    EXPECT_EQ(docs[3].document.toStdString(), tool.string());
    EXPECT_EQ(ReadAll(tool), std::string(20000, 'Z'));
    EXPECT_FALSE(toolSeenEarly) << "the file appears under its name only when whole";
    EXPECT_EQ(docs[4].document.toStdString(), (dir / "page.txt").string());
    // The written file has the text of the type 2 read plus a closing CR LF.
    EXPECT_EQ(ReadAll(dir / "page.txt"), "T\r\n\r\na&b\r\n");
    // A picture travels in the read result, so the document string stays empty.
    EXPECT_EQ(docs[5].document, "");
    EXPECT_EQ(docs[5].read.picture.size(), QSize(4, 3));
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().string().ends_with(".~tmp")) << "no partial file left";

    // Every read went through finding, receiving and finishing, in that order.
    EXPECT_EQ(statuses.front(), 1);
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 2), statuses.end());
    EXPECT_EQ(statuses.back(), 6);
    EXPECT_EQ(get->LastStatus(), 6);
    // Six reads over five routes make six requests: /p.htm is asked for twice, so its second read
    // is not answered from a cache.
    EXPECT_EQ(server.requests.size(), 6u);
}

// A picture from a server is decoded as the pictures on disk are: an SVG
// naming a pipe or a device on this machine is no picture, and the pipe is
// never opened.
TEST_F(TSGetTest, APictureThatIsAnSvgIsNotAPicture) {
    // The files are written first, because the watchdog is given the path of the pipe among them
    // and the routes below send the bytes of the two SVG files.
    testing::WriteHostilePictures(dir / "hostile");
    testing::PipeWatchdog watchdog(dir / "hostile" / "pipe");
    for (const char* name : {"pipe.svg", "zero.svg"})
        server.Route(QByteArray("/") + name,
                     LoopbackServer::Ok(QByteArray::fromStdString(ReadAll(dir / "hostile" / name)), "image/svg+xml"));
    server.Route("/pic.gif", LoopbackServer::Ok(QByteArray::fromStdString(testing::PictureBytes("GIF")), "image/gif"));
    {
        // The bound covers just the two hostile reads. It ends with the block, so the GIF read
        // after it runs unbounded and shows that a real picture still arrives once the others were
        // refused.
        testing::AddressSpaceBound bound;
        get->GetURL(server.Url("/pipe.svg"), "p", 5);
        ASSERT_TRUE(WaitForOutcomes(1));
        get->GetURL(server.Url("/zero.svg"), "z", 5);
        ASSERT_TRUE(WaitForOutcomes(2));
    }
    get->GetURL(server.Url("/pic.gif"), "g", 5);
    ASSERT_TRUE(WaitForOutcomes(3));
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors) EXPECT_NE(e.first.indexOf("(not a picture)"), -1) << e.first.toStdString();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].read.picture.size(), QSize(2, 2));
    EXPECT_FALSE(watchdog.Opened()) << "a server's picture made the reader open the pipe";
}

// The mask keeps the permission, set-id and sticky bits and drops the file type. A file that
// cannot be examined gives 0, so two missing files would compare equal.
mode_t ModeOf(const fs::path& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A download is no more private than any file the program writes: its
// temporary file is made for the user alone, the file it becomes is not.
TEST_F(TSGetTest, ADownloadHasTheModeOfAWrittenFile) {
    server.Route("/dl/tool.exe", LoopbackServer::Ok(QByteArray(100, 'Z'), "application/octet-stream"));
    // With this mask an ordinary creation mode of 0666 becomes 0640, which differs from the 0600
    // of a file made for the user alone. The mask belongs to the process and has to hold for both
    // the reference file and the download.
    const mode_t before = ::umask(027);
    ASSERT_TRUE(ReplaceFileAtomically(dir / "written", "x"));
    get->GetURL(server.Url("/dl/tool.exe"), "t3", 3);
    // The result is kept and asserted after the mask is put back, because a failed ASSERT leaves
    // the test at once and later tests would run under the changed mask.
    const bool ended = WaitForOutcomes(1);
    ::umask(before);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(errors.empty()) << errors[0].first.toStdString();
    // Pinning the reference to 0640 first keeps the next comparison from passing on two zeros.
    EXPECT_EQ(ModeOf(dir / "written"), 0640);
    EXPECT_EQ(ModeOf(dir / "tool.exe"), ModeOf(dir / "written"));
}

// The path /missing.exe has no route, which the server answers with 404. The status selects both
// message and code: 404 gives code 11, 500 gives code 5.
TEST_F(TSGetTest, HttpErrorsDeliverNothing) {
    server.Route("/boom", LoopbackServer::Status("500 Internal Server Error"));
    get->GetURL(server.Url("/missing.exe"), "a", 3);
    ASSERT_TRUE(WaitForOutcomes(1));
    get->GetURL(server.Url("/boom"), "b", 1);
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_TRUE(docs.empty());
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].first, "Can't find file (HTTP 404 Not Found)");
    EXPECT_EQ(errors[0].second, 11);
    EXPECT_EQ(errors[1].first, "Trouble receiving data (HTTP 500 Internal Server Error)");
    EXPECT_EQ(errors[1].second, 5);
    // The read was of type 3, so the body of the error answer must not have been saved under the
    // requested name.
    EXPECT_FALSE(fs::exists(dir / "missing.exe"));
}

TEST_F(TSGetTest, CredentialsTravelInTheAuthorizationHeaderOnly) {
    const QByteArray expected = "Authorization: Basic " + QByteArray("me:s3cret").toBase64();
    // The route gives the text only for the exact header, so the first read can succeed only if
    // name and password were taken out of the address and sent this way.
    server.Route("/private", [&](const LoopbackServer::Request& r) {
        return r.headers.contains(expected)
                   ? LoopbackServer::Ok("secret text")
                   : LoopbackServer::Status("401 Unauthorized", "\r\nWWW-Authenticate: Basic realm=\"k\"");
    });
    QString url = server.Url("/private");
    get->GetURL(QString(url).replace("http://", "http://me:s3cret@"), "a");
    ASSERT_TRUE(WaitForOutcomes(1));
    // The same address without credentials has to fail: those of the first read were for that read
    // and must not carry over.
    get->GetURL(url, "b");
    ASSERT_TRUE(WaitForOutcomes(2));

    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].document, "secret text");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Trouble receiving data (HTTP 401 Unauthorized)");
    ASSERT_GE(server.requests.size(), 1u);
    // The first request is the one that had the password. It may appear in plain form neither in
    // the request line nor in the headers, nor in an error message.
    EXPECT_FALSE(server.requests[0].line.contains("s3cret"));
    EXPECT_FALSE(server.requests[0].headers.contains("s3cret")) << "only in base64";
    for (const auto& e : errors) EXPECT_FALSE(e.first.contains("s3cret"));
}

TEST_F(TSGetTest, RedirectsAreFollowedSafely) {
    LoopbackServer other;
    ASSERT_TRUE(other.Listening());
    // The Location is relative, so it has to be resolved against the address that was asked for.
    server.Route("/old", LoopbackServer::Status("302 Found", "\r\nLocation: /new"));
    server.Route("/new", LoopbackServer::Ok("moved"));
    server.Route("/loop", LoopbackServer::Status("302 Found", "\r\nLocation: /loop"));
    server.Route("/away", LoopbackServer::Status("301 Moved Permanently",
                                                 "\r\nLocation: " + other.Url("/there").toUtf8()));
    other.Route("/there", LoopbackServer::Ok("elsewhere"));

    get->GetURL(server.Url("/old"), "a");
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].document, "moved");
    // Just one read has run so far, so status 3 can only come from its redirect.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 3), statuses.end());

    // The route points to itself. Without a limit on redirects this read would not end, and the
    // wait would time out instead of finding an error.
    get->GetURL(server.Url("/loop"), "b");
    ASSERT_TRUE(WaitForOutcomes(2));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Trouble Redirecting");

    // Set on the component and not in the address, these credentials apply to the read that
    // follows. The first server must receive them and the server it redirects to must not.
    get->SetCredentials("me", "pw");
    get->GetURL(server.Url("/away"), "c");
    ASSERT_TRUE(WaitForOutcomes(3));
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[1].document, "elsewhere");
    EXPECT_TRUE(server.requests.back().headers.contains("Authorization"));
    ASSERT_EQ(other.requests.size(), 1u);
    EXPECT_FALSE(other.requests[0].headers.contains("Authorization")) << "credentials stay with their server";
}

TEST(HttpRead, RedirectAndCredentialRules) {
    struct Row {
        const char *from, *to;
        bool redirect, sameOrigin;
    };
    const Row rows[] = {
        {"https://a/x", "http://a/x", false, false},
        {"http://a/x", "https://a/x", true, false},
        {"https://a/x", "https://A:443/y", true, true},
        {"http://a/x", "http://a:8080/x", true, false},
        {"http://a/x", "http://b/x", true, false},
        {"http://a/x", "ftp://a/x", false, false},
        {"http://a/x", "file:///etc/passwd", false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(RedirectAllowed(QUrl(r.from), QUrl(r.to)), r.redirect) << r.from << " -> " << r.to;
        EXPECT_EQ(SameOrigin(QUrl(r.from), QUrl(r.to)), r.sameOrigin) << r.from << " -> " << r.to;
    }
}

TEST_F(TSGetTest, BrokenAndStalledReads) {
    LoopbackServer::Answer cut = LoopbackServer::Ok(QByteArray(4000, 'x'), "application/octet-stream");
    // The answer breaks off after 1000 of its 4000 bytes, when part of the file has already been
    // received.
    cut.cutAfter = 1000;
    server.Route("/cut.exe", cut);
    LoopbackServer::Answer stall;
    stall.stall = true;
    server.Route("/stall", stall);

    get->GetURL(server.Url("/cut.exe"), "cut", 3);
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(errors.size(), 1u);
    // Either message will do: the test asks that the break be reported as a failure, not at which
    // moment it was noticed.
    EXPECT_TRUE(errors[0].first == "Trouble while receiving" || errors[0].first == "Trouble receiving data")
        << errors[0].first.toStdString();
    EXPECT_TRUE(fs::is_empty(dir.path())) << "neither the file nor a partial one is left";

    // Far below kWaitMs, so the stalled read ends by its own timeout before the test gives up
    // waiting.
    get->SetTransferTimeout(300);
    get->GetURL(server.Url("/stall"), "slow", 1);
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_EQ(errors[1].first, "Could not Connect");

    // Listening on port 0 makes the system choose a free port. Once the socket is closed nothing
    // listens there, and a connection to that number is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress(QHostAddress::LocalHost), 0));
    quint16 port = closed.serverPort();
    closed.close();
    get->GetURL(QStringLiteral("http://127.0.0.1:%1/x").arg(port), "refused");
    ASSERT_TRUE(WaitForOutcomes(3));
    EXPECT_EQ(errors[2].first, "Could not Connect");

    // An address without a host cannot be connected to, yet the failure still arrives as an
    // ordinary Error signal and counts as an outcome.
    get->GetURL("http://", "nohost");
    ASSERT_TRUE(WaitForOutcomes(4));
    EXPECT_EQ(errors[3].first, "Trouble finding resource. Check Connection");
    EXPECT_TRUE(docs.empty());
}

// Qt reports a body it cannot decode on a 200 answer as a protocol error; the
// page must not arrive as an empty document.
TEST_F(TSGetTest, UndecodableBodyIsAnError) {
    LoopbackServer::Answer bad = LoopbackServer::Ok("this is not gzip at all", "text/plain");
    // The head carries no closing line break, so a further header is added with its CR LF in
    // front.
    bad.head += "\r\nContent-Encoding: gzip";
    server.Route("/bad.txt", bad);
    get->GetURL(server.Url("/bad.txt"), "bad", 1);
    ASSERT_TRUE(WaitForOutcomes(1));
    EXPECT_TRUE(docs.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Trouble while receiving");
    get->GetURL(server.Url("/bad.txt"), "bad", 1);  // the key is free again
    EXPECT_TRUE(WaitForOutcomes(2));
}

TEST_F(TSGetTest, CancelledReadRaisesNothingMore) {
    LoopbackServer::Answer stall;
    stall.stall = true;
    server.Route("/stall", stall);
    server.Route("/ok", LoopbackServer::Ok("fine"));
    get->GetURL(server.Url("/stall"), "k");
    // Waits until the request has reached the server, so that the cancel meets a read in progress
    // and not one still to be sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests.empty(); }, kWaitMs));
    get->CancelURL("k");
    // Counted after CancelURL returns, so the check is about signals that come later.
    size_t seen = statuses.size();
    // An event that must not happen cannot be waited for. The loop runs for a fixed time to give a
    // late signal the chance to show itself.
    QTest::qWait(200);
    EXPECT_EQ(statuses.size(), seen);
    EXPECT_EQ(Outcomes(), 0u);

    get->GetURL(server.Url("/ok"), "k");
    ASSERT_TRUE(WaitForOutcomes(1));
    ASSERT_EQ(docs.size(), 1u) << "the key is free again";
    EXPECT_EQ(docs[0].document, "fine");
}

// A server that never stops sending: a text read ends at the documents' bound,
// a read into a file at the download bound (the setting), each as a failure
// saying which bound, with nothing kept, no partial file left and the memory
// no larger than the bound.
TEST_F(TSGetTest, AnswersBeyondTheirBoundFailAndKeepNothing) {
    LoopbackServer::Answer endless = LoopbackServer::Ok({}, "text/plain");
    endless.endlessChunk = 256 * 1024;
    server.Route("/endless.txt", endless);
    LoopbackServer::Answer announced = endless;
    announced.announceEndless = true;
    server.Route("/announced.exe", announced);
    // This route builds its answer when asked: the same endless body under another content type.
    // The lambda holds its own copy of the answer.
    server.Route("/endless.exe", [endless](const LoopbackServer::Request&) {
        LoopbackServer::Answer a = endless;
        a.head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream";
        return a;
    });
    // The temporary file an earlier, killed read into the same file left; and
    // a user's files named as earlier versions named theirs, which stay.
    std::ofstream(TemporaryFileFor(dir / "endless.exe.Ab12Cd", testing::GonePid())) << "half";
    for (const char* own : {"endless.exe.Ab12Cd.~tmp", "endless.exe.xY34zW.part"}) std::ofstream(dir / own) << "own";

    // Sets the download bound to 1 MB and the deadline to 60 seconds. The deadline lies beyond the
    // 20 seconds allowed below, so it is the size that must end these reads. The bound for text is
    // separate and stays at 16 MB, as the first message shows.
    get->SetReadBounds(1024 * 1024, 60000);
    testing::PeakGrowth peak;
    const auto start = std::chrono::steady_clock::now();
    get->GetURL(server.Url("/endless.txt"), "text", 1);
    // Longer than the usual wait, since 16 MB have to come in before the text read meets its
    // bound.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Outcomes() >= 1; }, 20000));
    get->GetURL(server.Url("/endless.exe"), "file", 3);
    ASSERT_TRUE(WaitForOutcomes(2));
    get->GetURL(server.Url("/announced.exe"), "announced", 3);
    ASSERT_TRUE(WaitForOutcomes(3));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(docs.empty());
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].first.toStdString(), "Trouble receiving data (larger than 16 MB)");
    EXPECT_EQ(errors[1].first.toStdString(), "Trouble receiving data (larger than 1 MB)");
    EXPECT_EQ(errors[2].first.toStdString(), "Trouble while receiving (larger than 1 MB)");
    // The 16 MB document and Qt's own buffers, nothing near the gigabyte.
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    // Six times the 16 MB a document may reach, which leaves room for buffers but not for an
    // answer kept without limit.
    EXPECT_LT(peak.Kb(), 96 * 1024);
    std::vector<std::string> left;
    // A folder is listed in no fixed order, so the names are sorted before the comparison. The
    // list must match exactly: the leftover of the ended process is gone and the two user files
    // remain.
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"endless.exe.Ab12Cd.~tmp", "endless.exe.xY34zW.part"}))
        << "neither a file nor a partial one is left";
}

// A disk that takes a download in part only: the failure gives the system's
// reason, nothing arrives and no part of the file is left. A small file is
// still all in the file's buffer when the answer ends, and is refused then.
TEST_F(TSGetTest, ADiskThatRefusesADownloadSaysWhyAndKeepsNothing) {
    server.Route("/dl/big.exe", LoopbackServer::Ok(QByteArray(200000, 'Z'), "application/octet-stream"));
    server.Route("/dl/small.exe", LoopbackServer::Ok(QByteArray(3000, 'Z'), "application/octet-stream"));
    {
        // Both files are larger than the 1000 bytes allowed, so neither can be written whole. The
        // limit ends with the block, so that the last read fails because of its folder and not
        // because of the limit.
        kvx::testing::FullDisk full(1000);
        get->GetURL(server.Url("/dl/big.exe"), "big", 3);
        ASSERT_TRUE(WaitForOutcomes(1));
        get->GetURL(server.Url("/dl/small.exe"), "small", 3);
        ASSERT_TRUE(WaitForOutcomes(2));
    }
    EXPECT_TRUE(docs.empty());
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& [message, code] : errors) {
        EXPECT_EQ(message.toStdString(), "The download could not be written to disk: File too large.");
        EXPECT_EQ(code, kFetchWriteFailed);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // A folder that cannot take the file at all says why too.
    const QString none = QString::fromStdString((dir / "none").string());
    get->GetURL(server.Url("/dl/small.exe"), "none", 3, none + "/small.exe");
    ASSERT_TRUE(WaitForOutcomes(3));
    EXPECT_TRUE(docs.empty());
    EXPECT_EQ(errors.back().first,
              "The download cannot be written to the folder " + none + ": " + QString(std::strerror(ENOENT)) + ".");
    EXPECT_EQ(errors.back().second, kFetchWriteFailed);
}

// A server that drips a byte every few hundred milliseconds never falls
// silent long enough for the transfer timeout; the deadline ends the read.
TEST_F(TSGetTest, ADrippingServerMeetsTheDeadline) {
    // At 200 ms a byte, 1000 bytes would take 200 seconds. The gaps stay well under the 2000 ms
    // transfer timeout set below, so only the 1000 ms deadline can end the reads in time.
    LoopbackServer::Answer drip = LoopbackServer::Ok(QByteArray(1000, 'd'), "text/plain");
    drip.dripMs = 200;
    server.Route("/drip.txt", drip);
    server.Route("/drip.exe", drip);
    get->SetTransferTimeout(2000);
    get->SetReadBounds(1024 * 1024, 1000);
    const auto start = std::chrono::steady_clock::now();
    get->GetURL(server.Url("/drip.txt"), "text", 1);
    // Started while the first read is still running. Both fail with the same message, so the order
    // in which they end does not matter to the checks.
    get->GetURL(server.Url("/drip.exe"), "file", 3);
    ASSERT_TRUE(WaitForOutcomes(2));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(docs.empty());
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& e : errors) EXPECT_EQ(e.first.toStdString(), "Trouble receiving data (no whole answer within 1 second)");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(HttpRead, BoundsComeFromTheSettingsWithinTheirRanges) {
    EXPECT_EQ(ReadDeadlineMs(nullptr), 300000);
    EXPECT_EQ(MaxDownloadBytes(nullptr), 64 * 1024 * 1024);
    MemorySettings s;
    // The same text is saved for both settings, which shows where their ranges differ: 3600 is
    // accepted by both, 4096 as megabytes but not as seconds, 5000 by neither. A value that is
    // empty, zero, out of range or not a number gives the default and is not moved to the nearest
    // limit. The LL suffix is needed because 3600 MB and 4096 MB in bytes do not fit an int.
    for (const auto& [text, ms, bytes] : std::vector<std::tuple<std::string, int, int64_t>>{
             {"", 300000, 64 * 1024 * 1024},
             {" 20 ", 20000, 20 * 1024 * 1024},
             {"0", 300000, 64 * 1024 * 1024},
             {"3600", 3600000, 3600LL * 1024 * 1024},
             {"4096", 300000, 4096LL * 1024 * 1024},
             {"5000", 300000, 64 * 1024 * 1024},
             {"soon", 300000, 64 * 1024 * 1024}}) {
        s.SaveSetting("Korvex", "Internet", "Deadline", text);
        s.SaveSetting("Korvex", "Internet", "MaxDownloadMB", text);
        EXPECT_EQ(ReadDeadlineMs(&s), ms) << text;
        EXPECT_EQ(MaxDownloadBytes(&s), bytes) << text;
    }
}

}  // namespace
}  // namespace kvx
