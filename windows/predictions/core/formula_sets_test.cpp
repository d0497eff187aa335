/*
 * These tests run the set copies, deletions and folder listings on real files, and check the
 * wording of the picks page texts. Each file test builds its own temporary library folder, puts
 * set folders below it and compares what is on disk afterwards, so no test depends on what another
 * left behind. Failures are provoked with a missing source, an oversized file and a set path that
 * cannot exist.
 */
#include "windows/predictions/core/formula_sets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/formula_file.h"
#include "windows/predictions/core/picks_texts.h"

namespace kvx::predict {
namespace {

namespace fs = std::filesystem;

// The process id and the running test's name go into the path, so two test processes at once do
// not share a folder. It must be created inside a running test, because current_test_info() is
// null outside one.
struct TempFolder {
    fs::path root;
    TempFolder() {
        root = fs::temp_directory_path() / ("kvx_sets_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an aborted run with the same process id would add files to the
        // listings.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~TempFolder() { fs::remove_all(root); }
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // next line of the test looks for it.
    void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST(FormulaSets, FolderNames) {
    struct Case {
        const char* conf;
        bool totals;
        const char* name;
    };
    for (const Case& c : {Case{"All Conferences", false, "All"}, Case{"All Conferences", true, "OUAll"},
                          Case{"SEC", false, "SEC"}, Case{"SEC", true, "OUSEC"}})
        EXPECT_EQ(SetFolderName(c.conf, c.totals), c.name);
}

TEST(FormulaSets, ThreeFilesThereAndBackLeaveTheLibraryAlone) {
    TempFolder tmp;
    const fs::path set = tmp.root / "OUAll";
    ASSERT_TRUE(MakeSetFolder(set));
    ASSERT_TRUE(MakeSetFolder(set));  // an existing folder is fine
    tmp.Write(tmp.root / "a.fla", "1,2,3");
    tmp.Write(tmp.root / "b.fla", "4,5,6");
    tmp.Write(tmp.root / "W712105.FLA", "7,8,9");
    tmp.Write(tmp.root / "notes.txt", "x");
    // The expected order shows that sorting ignores case: by byte value "W712105.FLA" would come
    // before "a.fla". It also shows that the upper case extension matches and notes.txt does not.
    EXPECT_EQ(FormulaFiles(tmp.root), (std::vector<std::string>{"a.fla", "b.fla", "W712105.FLA"}));

    tmp.Write(set / "a.fla", "old");
    EXPECT_TRUE(CopyToSet(tmp.root, set, {"a.fla", "b.fla", "W712105.FLA"}).empty());
    EXPECT_EQ(FormulaFiles(set), (std::vector<std::string>{"a.fla", "b.fla", "W712105.FLA"}));
    EXPECT_EQ(TempFolder::Read(set / "a.fla"), "1,2,3");  // replaced
    EXPECT_TRUE(DeleteFromSet(set, {"a.fla", "b.fla", "W712105.FLA"}).empty());
    EXPECT_TRUE(FormulaFiles(set).empty());
    EXPECT_EQ(FormulaFiles(tmp.root).size(), 3u);
}

// A set takes only what its reports can read: a file past the formula
// readers' bound stays out, one at the bound goes in.
TEST(FormulaSets, AFileTooLargeForAFormulaIsNotCopiedIntoASet) {
    TempFolder tmp;
    const fs::path set = tmp.root / "SEC";
    ASSERT_TRUE(MakeSetFolder(set));
    // "1,2,3" is five bytes, so padding with the bound less 5 gives a file of exactly the bound,
    // and less 4 gives one byte more.
    tmp.Write(tmp.root / "full.fla", "1,2,3" + std::string(kMaxFormulaFileBytes - 5, ' '));
    tmp.Write(tmp.root / "over.fla", "1,2,3" + std::string(kMaxFormulaFileBytes - 4, ' '));
    const auto failed = CopyToSet(tmp.root, set, {"full.fla", "over.fla"});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(DropFailureMessage(failed, true).find("over.fla: larger than any formula file"), std::string::npos)
        << DropFailureMessage(failed, true);
    EXPECT_EQ(FormulaFiles(set), std::vector<std::string>{"full.fla"});
}

TEST(FormulaSets, EveryFileThatFailsIsNamedInOneMessage) {
    TempFolder tmp;
    tmp.Write(tmp.root / "a.fla", "1");
    tmp.Write(tmp.root / "b.fla", "2");
    tmp.Write(tmp.root / "blocker", "a file where the set folder should be");
    // A folder cannot be made below a regular file, so this set path fails on any file system
    // without changing permissions.
    const fs::path set = tmp.root / "blocker" / "SEC";
    EXPECT_FALSE(MakeSetFolder(set));
    EXPECT_TRUE(FormulaFiles(set).empty());
    const auto failed = CopyToSet(tmp.root, set, {"a.fla", "missing.fla", "b.fla"});
    // Two names fail on writing and one on reading, which shows that the copy loop goes on after a
    // failure.
    ASSERT_EQ(failed.size(), 3u);
    const std::string msg = DropFailureMessage(failed, true);
    for (const char* name : {"a.fla:", "missing.fla:", "b.fla:"}) EXPECT_NE(msg.find(name), std::string::npos) << msg;
    EXPECT_NE(msg.find("not found in the formula library"), std::string::npos);

    const fs::path okSet = tmp.root / "All";
    MakeSetFolder(okSet);
    tmp.Write(okSet / "a.fla", "1");
    const auto notDeleted = DeleteFromSet(okSet, {"a.fla", "gone.fla"});
    ASSERT_EQ(notDeleted.size(), 1u);
    EXPECT_EQ(notDeleted[0].name, "gone.fla");
    // Without failures the message is empty whichever way the drop went.
    EXPECT_EQ(DropFailureMessage({}, false), "");
}

TEST(PicksTexts, PageTextsAndTheDocumentsAddress) {
    EXPECT_EQ(PicksTitle("Wk 3 of 2001"), "Korvex Picks for Wk 3 of 2001");
    EXPECT_EQ(PicksSubtitle("best.fla"), "Predictions using best.fla");
    EXPECT_EQ(PrintTitle("Wk 3 of 2001", "best.fla"), "Predictions for Wk 3 of 2001 using best.fla");
    EXPECT_EQ(PredictionsUrl("example.org"), "http://example.org/predictions/korvex.rtf");
    EXPECT_EQ(PredictionsUrl("https://example.org/"), "https://example.org/predictions/korvex.rtf");
    EXPECT_EQ(MissingFileMessage("/x/webpred.txt"), "File /x/webpred.txt doesn't exist, or is currently open.");
}

}  // namespace
}  // namespace kvx::predict
