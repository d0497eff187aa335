/*
 * Pins the link rules with fixed inputs: a table of links and their actions, then single names and
 * addresses. The address test walks one sentence, each search starting where the last find ended.
 */
#include "output/core/link_rules.h"

#include <gtest/gtest.h>

namespace kvx::rich {
namespace {

TEST(LinkRules, Classify) {
    const struct {
        const char* link;
        LinkAction action;
    } cases[] = {
        {"http://example.com/", LinkAction::Open},
        {"HTTPS://example.com/x", LinkAction::Open},
        {"mailto:a@b.c", LinkAction::Open},
        {"www.example.com", LinkAction::Open},
        {"file:///etc/passwd", LinkAction::Ask},
        {"ftp://example.com/a.txt", LinkAction::Ask},
        {"notes/readme.txt", LinkAction::Ask},
        {"javascript:alert(1)", LinkAction::Ask},
        {"http://example.com/setup.EXE", LinkAction::Download},
        {"C:\\tools\\run.exe", LinkAction::Download},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyLink(c.link), c.action) << c.link;
    EXPECT_EQ(NormalizeLink(" www.a.com "), "http://www.a.com");
}

TEST(LinkRules, SafeDownloadName) {
    EXPECT_EQ(SafeDownloadName("http://h/dir/Setup2.EXE?x=1#y"), "Setup2.EXE");
    // The last slash is before the dots and "%" is dropped, which leaves "..2F..2Fevil.exe"; then
    // the leading dots go.
    EXPECT_EQ(SafeDownloadName("http://h/a/..%2F..%2Fevil.exe"), "2F..2Fevil.exe");
    EXPECT_EQ(SafeDownloadName("http://h/.hidden.exe"), "hidden.exe");
    EXPECT_EQ(SafeDownloadName("http://h/"), "download");
    EXPECT_EQ(SafeDownloadName("C:\\x\\y.exe"), "y.exe");
}

TEST(LinkRules, FindAddress) {
    // The full stop, the comma and the ")." behind the three addresses must be left out of them.
    const std::string text = "Get it at www.example.com/new. Or mail mailto:me@x.org, see (http://a.b/c).";
    Found f = FindAddress(text);
    EXPECT_EQ(text.substr(f.start, f.length), "www.example.com/new");
    f = FindAddress(text, f.start + f.length);
    EXPECT_EQ(text.substr(f.start, f.length), "mailto:me@x.org");
    f = FindAddress(text, f.start + f.length);
    EXPECT_EQ(text.substr(f.start, f.length), "http://a.b/c");
    EXPECT_EQ(FindAddress(text, f.start + f.length).length, 0u);
    // The first address follows a letter and the second has nothing after its prefix, so neither
    // counts.
    EXPECT_EQ(FindAddress("xhttp://a.b http://").length, 0u);
}

}  // namespace
}  // namespace kvx::rich
