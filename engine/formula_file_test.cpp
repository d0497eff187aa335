#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/formula_file.h"
#include "engine/ini_file.h"
#include "engine/number_text.h"
#include "platform/values.h"

namespace kvx {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kvx_engine_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(NumberText, PercentText) {
    EXPECT_EQ(engine::PercentText(1.0 / 3), "33.33");
    EXPECT_EQ(engine::PercentText(2.0 / 3), "66.67");
    EXPECT_EQ(engine::PercentText(1.0), "100");
    EXPECT_EQ(engine::PercentText(0.5), "50");
    EXPECT_EQ(engine::PercentText(0.00005), "0");  // half of the last place: to even
    EXPECT_EQ(engine::PercentText(0.0005), "0.05");
    EXPECT_EQ(engine::PercentText(-0.005), "-0.5");
}

// The percent text built from the integer is the value's ordinary text form,
// for every share a search reports and at the ends of the integer form.
TEST(NumberText, ScaledPercentTextIsTheValuesText) {
    std::vector<int64_t> values;
    for (int64_t v = -20000; v <= 1'100'000; ++v) values.push_back(v);
    for (int64_t p = 1'000; p <= 1'000'000'000'000'000; p *= 10)
        for (int64_t d : {-p - 1, -p, -p + 1, -p + 10, p - 10, p - 1, p, p + 1, p + 10, p + 99})
            values.push_back(d);
    int wrong = 0;
    for (int64_t v : values) {
        const std::string expected = DoubleText(static_cast<double>(v) / 100.0);
        if (engine::ScaledPercentText(v) != expected && ++wrong <= 3)
            ADD_FAILURE() << v << ": " << engine::ScaledPercentText(v) << " not " << expected;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FileTest, ExampleLineAndRoundTrip) {
    std::array<float, kFormulaSlots> f{};
    f[0] = 3; f[1] = 1; f[2] = 20; f[8] = 1; f[3] = 50; f[4] = 50; f[9] = 4; f[6] = 60; f[5] = 40; f[10] = 1; f[7] = 4;
    EXPECT_EQ(FormulaFileLine(f, 21), "3,1,20,1,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0,0\r\n");
    f[8] = 0.70000005f;
    f[0] = -2.5f;
    f[25] = 1;
    ASSERT_TRUE(WriteFormulaFile(dir / "a.fla", f, 21));
    std::array<float, kFormulaSlots> back{};
    back[13] = 7;  // not in the file: kept
    ASSERT_EQ(ReadFormulaFile(dir / "a.fla", back), FormulaReadResult::Ok);
    EXPECT_FLOAT_EQ(back[8], 0.7f);
    EXPECT_EQ(back[0], -2.5f);
    EXPECT_EQ(back[25], 1);
    EXPECT_EQ(back[13], 7);
    EXPECT_EQ(back[5], 40);
}

TEST_F(FileTest, NumbersArePlainDecimals) {
    struct Case {
        float value;
        const char* text;
    } const cases[] = {{0.00001f, "0.00001"},  {-0.000015f, "-0.000015"},  {0.0001f, "0.0001"},
                       {12345680.f, "12345680"}, {-1e15f, "-1000000000000000"}, {1234567.f, "1234567"},
                       {0.5f, "0.5"}, {12345678.f, "12345678"}, {-16777215.f, "-16777215"},
                       {1e10f, "10000000000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormulaNumberText(c.value), c.text) << c.text;
        std::array<float, kFormulaSlots> f{};
        f[0] = c.value;
        ASSERT_TRUE(WriteFormulaFile(dir / "p.fla", f, 21));
        std::array<float, kFormulaSlots> back{};
        ASSERT_EQ(ReadFormulaFile(dir / "p.fla", back), FormulaReadResult::Ok);
        EXPECT_EQ(back[0], c.value) << c.text;
    }
}

TEST_F(FileTest, ReadingRules) {
    std::array<float, kFormulaSlots> f{};
    f[25] = 9;
    // Twenty values (a search's Good file): slot 25 keeps its value.
    Write("Good0.fla", "3,1,20,1.5,50,50,4,60,40,1,4,0,0,0,0,0,0,0,0,0\r\n");
    ASSERT_EQ(ReadFormulaFile(dir / "Good0.fla", f), FormulaReadResult::Ok);
    EXPECT_EQ(f[8], 1.5f);
    EXPECT_EQ(f[25], 9);
    // Blanks, an empty field, a line that continues on the next one; the
    // default.fla read stops after 14 values.
    Write("b.fla", " 7 ,,20\r\n2, 50\r\n50,4,60,40,1,4,1,1,1,1\r\n");
    std::array<float, kFormulaSlots> g{};
    g[18] = 5;
    ASSERT_EQ(ReadFormulaFile(dir / "b.fla", g, 14), FormulaReadResult::Ok);
    EXPECT_EQ(g[0], 7);
    EXPECT_EQ(g[1], 0);
    EXPECT_EQ(g[8], 2);
    EXPECT_EQ(g[3], 50);
    EXPECT_EQ(g[16], 1);
    EXPECT_EQ(g[18], 5);
    // A reader asking for more than 21 values gets the 21 positions only.
    Write("long.fla", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25\r\n");
    std::array<float, kFormulaSlots> h{};
    ASSERT_EQ(ReadFormulaFile(dir / "long.fla", h, 25), FormulaReadResult::Ok);
    EXPECT_EQ(h[25], 21);
    for (int slot : {12, 13, 14, 15, 24, 26}) EXPECT_EQ(h[slot], 0) << slot;
}

TEST_F(FileTest, FilesThatAreNotFormulasAreRejectedWithoutChangingTheFormula) {
    std::array<float, kFormulaSlots> f{};
    f[0] = 4;
    Write("empty.fla", "");
    Write("blank.fla", " , ,\r\n");
    Write("text.fla", "3,abc,20\r\n");
    Write("huge.fla", "3,1e400,20\r\n");  // no value a formula can hold, not 0
    Write("float.fla", "3,-4e38,20\r\n");
    for (const char* name : {"empty.fla", "blank.fla", "text.fla", "huge.fla", "float.fla"})
        EXPECT_EQ(ReadFormulaFile(dir / name, f), FormulaReadResult::InvalidFormat) << name;
    EXPECT_EQ(f[0], 4);
    EXPECT_EQ(ReadFormulaFile(dir / "missing.fla", f), FormulaReadResult::CannotOpen);
    // A formula padded to the bound is still one; a byte more and it is not
    // read at all.
    const std::string line = "3,1,20";
    Write("full.fla", line + std::string(kMaxFormulaFileBytes - line.size() - 2, ' ') + "\r\n");
    Write("over.fla", line + std::string(kMaxFormulaFileBytes - line.size() - 1, ' ') + "\r\n");
    EXPECT_EQ(ReadFormulaFile(dir / "over.fla", f), FormulaReadResult::TooLarge);
    EXPECT_EQ(f[0], 4);
    ASSERT_EQ(ReadFormulaFile(dir / "full.fla", f), FormulaReadResult::Ok);
    EXPECT_EQ(f[2], 20);
    Write("tiny.fla", "3,1e-400,20\r\n");  // too small to hold: 0, as it nearly is
    f[1] = 9;
    ASSERT_EQ(ReadFormulaFile(dir / "tiny.fla", f), FormulaReadResult::Ok);
    EXPECT_EQ(f[1], 0);
}

// The float a value is stored as may print as another number; a file's
// value is quoted as the file spells it.
TEST_F(FileTest, RefusedValuesAreQuotedAsTheFileHoldsThem) {
    const std::string largest = FormulaNumberText(kLargestFormulaValue);
    const std::string range = ", which Predictions cannot search: a formula value runs from -" + largest + " to " + largest + ".";
    const std::string longer = "2000000." + std::string(60, '0');
    struct Case { std::string line, told; };
    for (const Case& c : {Case{" -99999999 ,1,20", "H.F.A. -99999999"},
                          Case{"3,1,20,1,50,50,1E7,60", "Rolling Average 1E7"},
                          Case{"1,1," + longer, "Max. Diff. " + longer.substr(0, kQuotedCharacters) + "\u2026"},
                          Case{"12345678.9,1,20", "H.F.A. 12345678.9"}}) {
        SCOPED_TRACE(c.line);
        Write("v.fla", c.line + "\r\n");
        std::array<float, kFormulaSlots> f{};
        FormulaFileTexts texts;
        texts[25] = "stale";
        ASSERT_EQ(ReadFormulaFile(dir / "v.fla", f, 21, &texts), FormulaReadResult::Ok);
        EXPECT_EQ(texts[25], "");
        EXPECT_EQ(UnsearchableFormulaText(f, &texts), c.told + range);
    }
    // Without the file's texts the stored value is told.
    std::array<float, kFormulaSlots> f{};
    f[0] = -99999999.f;
    EXPECT_EQ(UnsearchableFormulaText(f), "H.F.A. -100000000" + range);
}

TEST_F(FileTest, IniKeepsTheKeyTextAndOtherLines) {
    const auto ini = dir / kIniFileName;
    EXPECT_FALSE(IniRead(ini, kIniSection, kYearToLoadKey));
    ASSERT_TRUE(IniWrite(ini, kIniSection, kYearToLoadKey, "03"));
    EXPECT_EQ(Read(kIniFileName), "[Korvex]\r\nYear to Load=03\r\n");
    Write(kIniFileName, "[Other]\r\nYear to Load=9\r\n[korvex]\r\nName=x\r\nyear to load=01\r\n");
    EXPECT_EQ(IniRead(ini, kIniSection, kYearToLoadKey).value_or(""), "01");
    ASSERT_TRUE(IniWrite(ini, kIniSection, kYearToLoadKey, "4"));
    EXPECT_EQ(Read(kIniFileName), "[Other]\r\nYear to Load=9\r\n[korvex]\r\nName=x\r\nYear to Load=4\r\n");
}

// An INI file beyond the bound reads as missing, and a write leaves it whole:
// written from the part read, it would lose the rest.
TEST_F(FileTest, AnIniFileBeyondTheBoundIsNeitherReadNorRewritten) {
    const auto ini = dir / kIniFileName;
    const std::string head = "[Korvex]\r\nYear to Load=5\r\n";
    for (size_t size : {kMaxIniFileBytes, kMaxIniFileBytes + 1}) {
        SCOPED_TRACE(size);
        const bool over = size > kMaxIniFileBytes;
        const std::string text = head + std::string(size - head.size() - 2, ';') + "\r\n";
        Write(kIniFileName, text);
        bool tooLarge = !over;
        EXPECT_EQ(IniRead(ini, kIniSection, kYearToLoadKey, &tooLarge).value_or("none"), over ? "none" : "5");
        EXPECT_EQ(tooLarge, over);
        EXPECT_EQ(IniWrite(ini, kIniSection, kYearToLoadKey, "3"), !over);
        if (over) EXPECT_EQ(Read(kIniFileName), text);
        else EXPECT_EQ(IniRead(ini, kIniSection, kYearToLoadKey).value_or(""), "3");
    }
    // Nor is what is no file read (a pipe would hold the read) or replaced.
    fs::remove(ini);
    ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
    EXPECT_FALSE(IniRead(ini, kIniSection, kYearToLoadKey));
    EXPECT_FALSE(IniWrite(ini, kIniSection, kYearToLoadKey, "3"));
    EXPECT_TRUE(fs::is_fifo(ini));
}

}  // namespace
}  // namespace kvx
