#include "platform/qt/settings_store_qt.h"
#include "platform/full_disk_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace kvx;

TEST(QtSettingsStore, KeepsSettingsOnDiskAcrossStoresIgnoringCase) {
    QTemporaryDir dir;
    {
        QtSettingsStore s(dir.path());
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "1");
        s.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
        s.SaveSetting("Korvex", "Formula", "Last/File", "c:\\x\\default.fla");
        s.SaveSetting("Korvex", "Settings", "Colour", "12");
    }
    EXPECT_TRUE(QFile::exists(dir.path() + "/Korvex.ini"));

    QtSettingsStore s(dir.path());
    EXPECT_EQ(s.GetSetting("KORVEX", "preference", "TOOLBAR TEXT"), "0");
    EXPECT_EQ(s.GetSetting("Korvex", "Formula", "last/file"), "c:\\x\\default.fla");
    s.SaveSetting("korvex", "PREFERENCE", "toolbar text", "1");  // overwrites, no second key
    auto all = s.GetAllSettings("Korvex", "Preference");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].second, "1");

    s.DeleteSetting("Korvex", "Settings", "colour");
    EXPECT_EQ(s.GetSetting("Korvex", "Settings", "Colour", "none"), "none");
    s.DeleteSection("Korvex", "Formula");
    EXPECT_TRUE(s.GetAllSettings("Korvex", "Formula").empty());
    EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text"), "1");
    s.DeleteSetting("Nobody", "Nothing", "Nokey");  // missing things are not an error
}

TEST(QtSettingsStore, KeepsAnyTextExactly) {
    QTemporaryDir dir;
    QtSettingsStore s(dir.path());
    const std::string texts[] = {"1,2,3", "  padded  ", "@at", "a=b;c", "quote \"x\"", "", "line\nbreak", "ünï"};
    int i = 0;
    for (const auto& t : texts) s.SaveSetting("Korvex", "Formula", "k" + std::to_string(i++), t);
    QtSettingsStore again(dir.path());
    i = 0;
    for (const auto& t : texts) EXPECT_EQ(again.GetSetting("Korvex", "Formula", "k" + std::to_string(i++), "?"), t);
}

// A settings file is read whole and rewritten whole at every save: one beyond
// the bound is never read but set aside under a free name and kept, the user
// is told once, and a new file takes its place; one at the bound is read.
TEST(QtSettingsStore, AFileBeyondTheBoundIsSetAsideKeptAndToldOnce) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/Korvex.ini";
    auto writeSized = [](const QString& path, qint64 size) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "[Preference]\nToolbar Text=0\n[Padding]\n";
        text += "p=" + QByteArray(size - text.size() - 3, 'x') + "\n";
        text.resize(size - 1);
        text += '\n';
        ASSERT_EQ(f.write(text), size);
    };
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };

    writeSized(file, static_cast<qint64>(kMaxSettingsFileBytes));
    {
        QtSettingsStore s(dir.path());
        EXPECT_TRUE(s.TakeNotices().empty());
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "0");
    }
    EXPECT_FALSE(QFile::exists(file + ".too-large"));

    writeSized(file, static_cast<qint64>(kMaxSettingsFileBytes) + 1);
    const QByteArray large = bytes(file);
    QFile(file + ".too-large").open(QIODevice::WriteOnly);  // set aside by an earlier start: stays the user's
    {
        QtSettingsStore s(dir.path());
        const std::vector<std::string> told = s.TakeNotices();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "The settings file " + file.toStdString() +
                               " is larger than 1 MB, far more than Korvex ever writes there, so it was not read. "
                               "It was kept as " + file.toStdString() +
                               ".too-large.2; Korvex uses its default settings and writes a new settings file.");
        EXPECT_TRUE(s.TakeNotices().empty());
        EXPECT_EQ(bytes(file + ".too-large.2"), large);
        EXPECT_EQ(bytes(file + ".too-large"), "");
        EXPECT_EQ(bytes(file), "");
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "1");
        s.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
    }
    QtSettingsStore again(dir.path());
    EXPECT_TRUE(again.TakeNotices().empty());
    EXPECT_EQ(again.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "0");
    EXPECT_EQ(bytes(file + ".too-large.2"), large);

    // A file that grows beyond the bound while the program runs is not read either.
    writeSized(dir.path() + "/Korvex2001.ini", static_cast<qint64>(kMaxSettingsFileBytes) + 1);
    EXPECT_EQ(again.GetSetting("Korvex2001", "Preference", "Toolbar Text", "1"), "1");
    EXPECT_EQ(bytes(dir.path() + "/Korvex2001.ini.too-large").size(), kMaxSettingsFileBytes + 1);
}

// Something under the settings file's name that is not a plain file could
// keep a read waiting for ever: it is set aside as well, and told at start.
TEST(QtSettingsStore, AFileThatIsNoPlainFileIsSetAside) {
    for (const bool folder : {false, true}) {
        QTemporaryDir dir;
        const QString file = dir.path() + "/Korvex.ini";
        if (folder)
            ASSERT_TRUE(QDir().mkpath(file + "/inside"));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        QtSettingsStore s(dir.path());
        const std::vector<std::string> told = s.TakeNotices();
        ASSERT_EQ(told.size(), 1u) << folder;
        EXPECT_NE(told[0].find("is not a plain file, so it was not read. It was kept as " + file.toStdString() +
                               ".not-a-file;"),
                  std::string::npos)
            << told[0];
        EXPECT_EQ(QFileInfo(file + ".not-a-file").isDir(), folder);
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "1");
        s.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
        EXPECT_TRUE(s.TakeNotices().empty());
        EXPECT_EQ(QtSettingsStore(dir.path()).GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "0");
    }
}

// Whatever takes the settings file's place while the program runs, the file
// is set aside at the next read and the user is told once, through the
// listener, long after the start's notices were taken; the values read and
// saved so far stay as they were, and the next start finds them in the new
// file (or, when the file could not be set aside, they last the run).
TEST(QtSettingsStore, AFileSetAsideWhileRunningIsToldOnceAndChangesNoValueRead) {
    enum Change { Grows, Folder, FolderOtherCase, Pipe, LinkToDevZero, GrowsEveryNameTaken };
    const struct {
        Change change;
        const char* told;
    } cases[] = {
        {Grows, "is larger than 1 MB, far more than Korvex ever writes there, so it was not read. It was kept as "
                "{file}.too-large; Korvex keeps the settings it has used since it started and writes them to a new "
                "settings file."},
        {Folder, "is not a plain file, so it was not read. It was kept as {file}.not-a-file; Korvex keeps the "
                 "settings it has used since it started and writes them to a new settings file."},
        {FolderOtherCase, "is not a plain file, so it was not read. It was kept as {file}.not-a-file; Korvex "
                          "keeps the settings it has used since it started and writes them to a new settings file."},
        {Pipe, "is not a plain file, so it was not read. It was kept as {file}.not-a-file; Korvex keeps the "
               "settings it has used since it started and writes them to a new settings file."},
        {LinkToDevZero, "is not a plain file, so it was not read. It was kept as {file}.not-a-file; Korvex keeps "
                        "the settings it has used since it started and writes them to a new settings file."},
        {GrowsEveryNameTaken, "is larger than 1 MB, far more than Korvex ever writes there, so it was not read, and "
                              "it could not be renamed. Korvex keeps the settings it has used since it started, and "
                              "changes to them last until Korvex ends."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.change));
        QTemporaryDir dir;
        const QString file = dir.path() + "/Korvex.ini";
        {
            QtSettingsStore first(dir.path());
            first.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
            first.SaveSetting("Korvex", "Preference", "Colour", "12");
            first.SaveSetting("Korvex", "Formula", "Last/File", "c:\\x\\default.fla");
            first.SaveSetting("Korvex", "Formula", "Weight", "3");
            first.SaveSetting("Korvex", "Gone\\Deep", "Key", "4");
        }
        QtSettingsStore s(dir.path());
        EXPECT_TRUE(s.TakeNotices().empty());
        std::vector<std::string> told;
        s.SetNoticeListener([&](const std::string& text) { told.push_back(text); });
        EXPECT_EQ(s.GetSetting("Korvex", "preference", "toolbar text", "1"), "0");
        EXPECT_EQ(s.GetAllSettings("Korvex", "Formula").size(), 2u);
        s.SaveSetting("Korvex", "Preference", "Saved", "yes");
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Colour"), "12");
        s.DeleteSetting("Korvex", "Preference", "Colour");
        EXPECT_EQ(s.GetSetting("Korvex", "Gone/Deep", "Key"), "4");
        s.DeleteSection("Korvex", "Gone");
        EXPECT_TRUE(told.empty());

        if (c.change == GrowsEveryNameTaken)
            for (int n = 1; n <= 100; ++n)
                QFile(file + ".too-large" + (n == 1 ? QString() : "." + QString::number(n))).open(QIODevice::WriteOnly);
        const QByteArray large = "[Preference]\nToolbar Text=9\n" + QByteArray(kMaxSettingsFileBytes, '#');
        ASSERT_TRUE(QFile::remove(file));
        // The same application's file, spelled in another case.
        const QString changed = c.change == FolderOtherCase ? dir.path() + "/korvex.ini" : file;
        if (c.change == Folder || c.change == FolderOtherCase) {
            ASSERT_TRUE(QDir().mkpath(changed));
        } else if (c.change == Pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (c.change == LinkToDevZero) {
            ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(file).constData()), 0);
        } else {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(large);
        }

        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "0");
        EXPECT_EQ(s.GetSetting("Korvex", "Formula", "Last/File"), "c:\\x\\default.fla");
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Saved"), "yes");
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Colour", "none"), "none");
        EXPECT_EQ(s.GetSetting("Korvex", "Gone\\Deep", "Key", "none"), "none");
        EXPECT_EQ(s.GetAllSettings("Korvex", "Formula").size(), 2u);
        ASSERT_EQ(told.size(), 1u);
        std::string expected = "The settings file " + changed.toStdString() + " " + c.told;
        if (const size_t at = expected.find("{file}"); at != std::string::npos)
            expected.replace(at, 6, changed.toStdString());
        EXPECT_EQ(told[0], expected);
        EXPECT_TRUE(s.TakeNotices().empty());

        s.SaveSetting("Korvex", "Preference", "Toolbar Text", "2");
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text"), "2");
        EXPECT_EQ(told.size(), 1u);
        if (c.change == GrowsEveryNameTaken) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), large);
        } else {
            QtSettingsStore next(dir.path());
            EXPECT_TRUE(next.TakeNotices().empty());
            EXPECT_EQ(next.GetSetting("Korvex", "Preference", "Toolbar Text"), "2");
            EXPECT_EQ(next.GetSetting("Korvex", "Formula", "Weight"), "3");
            EXPECT_EQ(next.GetSetting("Korvex", "Preference", "Colour", "none"), "none");
        }
    }
}

// Notices raised before anyone listens are handed to the listener when it comes.
TEST(QtSettingsStore, ANoticeWaitingIsHandedToTheListener) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/Korvex.ini";
    ASSERT_TRUE(QDir().mkpath(file));
    QtSettingsStore s(dir.path());
    std::vector<std::string> told;
    s.SetNoticeListener([&](const std::string& text) { told.push_back(text); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("is not a plain file"), std::string::npos);
    EXPECT_TRUE(s.TakeNotices().empty());
}

// A file that could not be set aside (every name for it taken) is still not
// read; the settings of the run are kept in memory.
TEST(QtSettingsStore, AFileThatCannotBeSetAsideIsNotReadEither) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/Korvex.ini";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Preference]\nToolbar Text=0\n");
        f.write(QByteArray(static_cast<qsizetype>(kMaxSettingsFileBytes), '#'));
    }
    for (int n = 1; n <= 100; ++n)
        QFile(file + ".too-large" + (n == 1 ? QString() : "." + QString::number(n))).open(QIODevice::WriteOnly);
    QtSettingsStore s(dir.path());
    const std::vector<std::string> told = s.TakeNotices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("could not be renamed"), std::string::npos) << told[0];
    EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "1");
    s.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
    EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text", "1"), "0");
    EXPECT_EQ(QFileInfo(file).size(), static_cast<qint64>(kMaxSettingsFileBytes) + 28);
}

// A save the file does not take is told once in the run, naming the file and
// the system's reason; the values saved stay in force for the run, and the
// first save the file takes again writes them all.
TEST(QtSettingsStore, ASaveTheFileRefusesIsToldOnceAndItsValuesStayInForce) {
    enum Refusal { FullDisk, FolderCannotBeMade };
    const struct {
        Refusal refusal;
        const char* reason;
    } cases[] = {{FullDisk, "File too large"}, {FolderCannotBeMade, "Not a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QTemporaryDir dir;
        // The settings folder under a file's name cannot be made while the
        // file is there.
        const QString blocker = dir.path() + "/settings";
        const QString folder = blocker + "/Korvex";
        const QString file = folder + "/Korvex.ini";
        {
            QtSettingsStore first(folder);
            first.SaveSetting("Korvex", "Preference", "Toolbar Text", "0");
            first.SaveSetting("Korvex", "Window", "Top", "1");
        }
        QtSettingsStore s(folder);
        std::vector<std::string> told;
        s.SetNoticeListener([&](const std::string& text) { told.push_back(text); });
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text"), "0");

        std::optional<kvx::testing::FullDisk> full;
        if (c.refusal == FullDisk) {
            full.emplace(10);
        } else {
            ASSERT_TRUE(QDir(blocker).removeRecursively());
            QFile f(blocker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // A delete the file refuses is told as a save is, each in a store
        // that has told nothing yet.
        std::vector<size_t> deletesTold;
        if (c.refusal == FullDisk) {
            for (const bool wholeSection : {false, true}) {
                QtSettingsStore other(folder);
                size_t count = 0;
                other.SetNoticeListener([&](const std::string&) { ++count; });
                if (wholeSection)
                    other.DeleteSection("Korvex", "Window");
                else
                    other.DeleteSetting("Korvex", "Preference", "Toolbar Text");
                deletesTold.push_back(count);
            }
        }
        s.SaveSetting("Korvex", "Preference", "Toolbar Text", "5");
        s.SaveSetting("Korvex", "Formula", "Weight", "7");
        const std::string toolbar = s.GetSetting("Korvex", "preference", "TOOLBAR TEXT", "none");
        const std::string weight = s.GetSetting("Korvex", "Formula", "Weight", "none");
        const auto formula = s.GetAllSettings("Korvex", "Formula");
        const auto preference = s.GetAllSettings("Korvex", "Preference");
        // What is deleted meanwhile is gone, though no file took it.
        s.SaveSetting("Korvex", "Gone", "Key", "1");
        s.DeleteSetting("Korvex", "Gone", "Key");
        s.SaveSetting("Korvex", "Gone too\\Nested", "Key", "1");
        s.DeleteSection("Korvex", "Gone too");
        const std::string gone = s.GetSetting("Korvex", "Gone", "Key", "none");
        const std::string goneToo = s.GetSetting("Korvex", "Gone too\\Nested", "Key", "none");
        if (full) {
            full.reset();
        } else {
            ASSERT_TRUE(QFile::remove(blocker));
        }
        EXPECT_EQ(toolbar, "5");
        EXPECT_EQ(weight, "7");
        EXPECT_EQ(formula, (SettingsStore::Pairs{{"Weight", "7"}}));
        EXPECT_EQ(preference, (SettingsStore::Pairs{{"Toolbar Text", "5"}}));
        EXPECT_EQ(gone, "none");
        EXPECT_EQ(deletesTold, (c.refusal == FullDisk ? std::vector<size_t>{1, 1} : std::vector<size_t>{}));
        EXPECT_EQ(goneToo, "none");
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "The settings file " + file.toStdString() + " could not be written: " + c.reason +
                               ". The settings chosen stay in force until Korvex ends, and are written with the "
                               "next setting saved once the file can be written.");

        // The file takes the next save, and with it those it refused.
        s.SaveSetting("Korvex", "Preference", "Colour", "12");
        EXPECT_EQ(told.size(), 1u);
        QtSettingsStore next(folder);
        EXPECT_EQ(next.GetSetting("Korvex", "Preference", "Toolbar Text"), "5");
        EXPECT_EQ(next.GetSetting("Korvex", "Formula", "Weight"), "7");
        EXPECT_EQ(next.GetSetting("Korvex", "Preference", "Colour"), "12");
        EXPECT_EQ(next.GetSetting("Korvex", "Gone too\\Nested", "Key", "none"), "none");
        // Written, the values are the file's again, as another store leaves them.
        next.SaveSetting("Korvex", "Preference", "Toolbar Text", "6");
        EXPECT_EQ(s.GetSetting("Korvex", "Preference", "Toolbar Text"), "6");
    }
}
