/*
 * Runs UpdateChecker against notices served by a LoopbackServer and counts the signals that come
 * back. Record connects a checker to an Answers, a test calls Check and runs the event loop until
 * the count rises, and the strings received are then compared. The checks cover ordinary notices,
 * overlapping reads, a missing address, and answers that are too long or too slow.
 */
#include "output/update_checker.h"

#include <QTest>
#include <chrono>
#include <iostream>

#include <gtest/gtest.h>

#include "output/core/tsget_core.h"
#include "output/loopback_server_test.h"
#include "platform/peak_memory_test.h"
#include "platform/settings.h"

namespace kvx {
namespace {

using testing::LoopbackServer;

// Signals received so far. Those with arguments are kept as string lists in the order of the
// signal's parameters, so a test can compare a whole signal at once.
struct Answers {
    int noConnection = 0;
    std::vector<QStringList> upToDate, updates;
    int Count() const { return noConnection + static_cast<int>(upToDate.size() + updates.size()); }
};

// The connections name no receiver, so the lambdas run inside the emit and the counts are current
// as soon as a signal has been raised.
void Record(UpdateChecker& checker, Answers& a) {
    QObject::connect(&checker, &UpdateChecker::NoConnection, [&a] { ++a.noConnection; });
    QObject::connect(&checker, &UpdateChecker::UpToDate,
                     [&a](const QString& c, const QString& o) { a.upToDate.push_back({c, o}); });
    QObject::connect(&checker, &UpdateChecker::UpdateAvailable,
                     [&a](const QString& v, const QString& d, const QString& c, const QString& o) {
                         a.updates.push_back({v, d, c, o});
                     });
}

TEST(UpdateChecker, AnswersEachCheckWithOneEvent) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    server.Route("/same.txt", LoopbackServer::Ok("Version = 1.0.0\nCustomData = one\ntwo\nthree\n--end--\n"
                                                 "OtherData = other\n--end--\n"));
    server.Route("/new.txt", LoopbackServer::Ok("Version = 1.1.0\r\nDownloadURL = https://dl/k.exe\r\n"));
    server.Route("/crlf.txt", LoopbackServer::Ok("Version = 1.0.0\r\n"));

    MemorySettings settings;
    settings.SaveSetting("Korvex", "Internet", "UpdateURL", server.Url("/same.txt").toStdString());
    UpdateChecker checker(&settings);
    EXPECT_EQ(checker.DownloadURL(), server.Url("/same.txt"));
    EXPECT_TRUE(checker.AddressSetUp());
    checker.SetCurrentVersion("1.0.0");
    Answers a;
    Record(checker, a);

    auto check = [&](const char* path) {
        // The count is taken before the read starts, so the wait is for a new answer and not for
        // one left from an earlier check.
        int before = a.Count();
        checker.SetDownloadURL(server.Url(path));
        checker.Check();
        return QTest::qWaitFor([&] { return a.Count() > before; }, 5000);
    };
    ASSERT_TRUE(check("/same.txt"));
    ASSERT_TRUE(check("/new.txt"));
    ASSERT_TRUE(check("/crlf.txt"));
    ASSERT_TRUE(check("/gone.txt"));  // 404

    ASSERT_EQ(a.upToDate.size(), 2u) << "a CR LF notice reads as the running version";
    // Values that run over several lines keep their line breaks, including the one before the end
    // line, which is itself left out.
    EXPECT_EQ(a.upToDate[0], (QStringList{"one\ntwo\nthree\n", "other\n"}));
    ASSERT_EQ(a.updates.size(), 1u);
    EXPECT_EQ(a.updates[0], (QStringList{"1.1.0", "https://dl/k.exe", "", ""}));
    EXPECT_EQ(a.noConnection, 1);

    // Two checks at once: two reads, two answers, nothing from a cache.
    size_t requests = server.requests.size();
    checker.SetDownloadURL(server.Url("/new.txt"));
    checker.Check();
    checker.Check();
    // One update was recorded above, so two more make three.
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.updates.size() == 3; }, 5000));
    EXPECT_EQ(server.requests.size(), requests + 2);
    // Gives a surplus answer time to arrive. The six expected below are the four single checks and
    // these two.
    QTest::qWait(50);
    EXPECT_EQ(a.Count(), 6) << "each read answered once";
}

TEST(UpdateChecker, WithoutAnAddressThereIsNoConnection) {
    UpdateChecker checker;
    EXPECT_EQ(checker.DownloadURL(), "http://");
    EXPECT_FALSE(checker.AddressSetUp());
    Answers a;
    Record(checker, a);
    checker.Check();
    EXPECT_EQ(a.Count(), 0) << "the answer comes later, never from inside Check";
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.Count() > 0; }, 5000));
    EXPECT_EQ(a.noConnection, 1);
}

// A notice is a few lines: a server that answers with a gigabyte (announced or
// not) or drips its answer gets NoConnection, soon, without the memory
// following it.
TEST(UpdateChecker, AHostileServerGetsNoConnection) {
    LoopbackServer server;
    ASSERT_TRUE(server.Listening());
    LoopbackServer::Answer endless = LoopbackServer::Ok({});
    endless.endlessChunk = 64 * 1024;
    server.Route("/endless.txt", endless);
    endless.announceEndless = true;
    server.Route("/announced.txt", endless);
    // Sixteen bytes at 300 ms each take nearly five seconds, well past the one second deadline.
    // Version 9.9.9 would be reported as an update if the notice were ever judged.
    LoopbackServer::Answer drip = LoopbackServer::Ok("Version = 9.9.9\n");
    drip.dripMs = 300;
    server.Route("/drip.txt", drip);
    // Just within the bound: read.
    server.Route("/full.txt", LoopbackServer::Ok("Version = 1.0.0\nOtherData = " +
                                                 QByteArray(kMaxUpdateNoticeBytes - 40, 'o') + "\n--end--\n"));

    MemorySettings settings;
    // Saved before the checker is made, because the deadline is read once, in its constructor.
    settings.SaveSetting("Korvex", "Internet", "Deadline", "1");
    UpdateChecker checker(&settings);
    checker.SetCurrentVersion("1.0.0");
    Answers a;
    Record(checker, a);
    kvx::testing::PeakGrowth peak;
    const auto start = std::chrono::steady_clock::now();
    for (const char* path : {"/endless.txt", "/announced.txt", "/drip.txt", "/full.txt"}) {
        const int before = a.Count();
        checker.SetDownloadURL(server.Url(path));
        checker.Check();
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.Count() > before; }, 10000)) << path;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(a.noConnection, 3);
    ASSERT_EQ(a.upToDate.size(), 1u);
    // The fixed parts take 16, 12 and 9 bytes, so the whole notice is 3 bytes under the bound. The
    // extra 1 is the line break kept at the end of the value.
    EXPECT_EQ(a.upToDate[0][1].size(), kMaxUpdateNoticeBytes - 40 + 1);
    std::cout << "peak memory growth: " << peak.Kb() << " KB\n";
    EXPECT_LT(peak.Kb(), 32 * 1024);
}

}  // namespace
}  // namespace kvx
