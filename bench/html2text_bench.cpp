// A downloaded page becomes text in one pass: time grows with the page's
// length, also for pages built to defeat look-aheads (rows never closed, a
// comment full of dashes).
#include <benchmark/benchmark.h>

#include <string>

#include "output/core/html2text.h"

namespace {

// Times kvx::HTML2Text on three pages of about 1 MiB: ordinary markup, table rows that never
// close, and a comment that never ends. The pages are built once, as constants, before the
// benchmarks run, so the timed loop holds only the conversion.
constexpr size_t kPageBytes = 1 << 20;

std::string TypicalPage() {
    std::string page = "<html><head><title>Week 7 predictions</title><script>var a = 1 < 2;</script></head><body>";
    int n = 0;
    while (page.size() < kPageBytes) {
        ++n;
        page += "<h2>Game " + std::to_string(n) + "</h2><p>The home side&#8217;s line moved &frac12; a point; "
                "take the points &amp; the under. Caf&eacute; talk, nothing more.</p>\n"
                "<table><tr><td>Team</td><td>Pick</td><td>Line</td></tr>"
                "<tr><td>Falcons</td><td>Cover</td><td>-3.5</td></tr></table>\n"
                "<ul><li>first note<li>second note</ul><!-- generated -->\n";
    }
    return page + "</body></html>";
}

// Whole units are added until the size reaches kPageBytes, so the page can run over by less than
// one unit. The unit must not be empty, or the loop would never end.
std::string Repeated(const std::string& head, const std::string& unit) {
    std::string page = head;
    while (page.size() < kPageBytes) page += unit;
    return page;
}

void BM_HTML2Text(benchmark::State& state, const std::string& page) {
    for (auto _ : state) benchmark::DoNotOptimize(kvx::HTML2Text(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

const std::string kTypical = TypicalPage();
const std::string kOpenRows = Repeated("<body><table>", "<tr><td>x");
// A space follows each added dash, so the closing mark never appears. The head is 11 bytes and
// each unit 2, which ends the page at 1,048,577 bytes, one past kPageBytes.
const std::string kDashes = Repeated("<body>a<!--", "- ");

BENCHMARK_CAPTURE(BM_HTML2Text, typical_1MB, kTypical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HTML2Text, unclosed_rows_1MB, kOpenRows)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HTML2Text, dashed_comment_1MB, kDashes)->Unit(benchmark::kMillisecond);

}  // namespace
