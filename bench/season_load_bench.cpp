// Loading seasons runs at start-up and on every season change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "season/loader.h"
#include "tools/season_gen.h"

namespace {

namespace fs = std::filesystem;

// Times SeasonLoader::LOAD_ARRAY reading 19 generated seasons, with splash and shell objects that
// show nothing. The season folder is written on the first call of SampleFolder and shared after
// that. The tables, the week list and the loader live outside the timed loop, so each pass after
// the first loads over what the previous one left.
class QuietSplash : public kvx::SplashScreen {
public:
    bool IsVisible() const override { return true; }
    void Show() override {}
    void Unload() override {}
    void SetProgress(int, std::string_view) override {}
};

class QuietShell : public kvx::ShellHost {
public:
    void LetMessagesRun() override {}
    std::string ActiveWindowCaption() const override { return "Standings"; }
    void RefreshActiveWindow() override {}
    void ShowSelfClosingNotice(std::string_view, std::string_view) override {}
};

// 19 generated seasons, written once and removed when the program ends.
struct SampleSeasons {
    fs::path dir = fs::temp_directory_path() / ("kvx-bench-" + std::to_string(::getpid()));
    SampleSeasons() { kvx::tools::WriteSampleSeasons(dir, 1983, 19); }
    ~SampleSeasons() {
        std::error_code ec;
        // The error_code form reports a failed removal through ec; the other form would throw, and
        // an exception leaving a destructor ends the program.
        fs::remove_all(dir, ec);
    }
};

const fs::path& SampleFolder() {
    static const SampleSeasons samples;
    return samples.dir;
}

void BM_LoadNineteenSeasons(benchmark::State& state) {
    // Called before the loop so that writing the seasons is not timed.
    const fs::path& dir = SampleFolder();
    kvx::SharedTables tables;
    tables.SeasonYear = 2001;
    kvx::ScriptedMessages messages;
    kvx::MemoryChooserList weeks;
    QuietSplash splash;
    QuietShell shell;
    kvx::SeasonLoader loader(tables, kvx::LoadServices{messages, weeks, splash, shell});
    kvx::LoadRequest request{dir, "2001", [] { return 45000.0; }};
    int records = 0;
    for (auto _ : state) {
        // Set again in each pass, so every load asks for 19 seasons whatever the previous call did
        // with n.
        int16_t n = 19;
        kvx::LoadResult r = loader.LOAD_ARRAY(n, request);
        records = r.recordsLoaded;
        benchmark::DoNotOptimize(tables.Games.data());
    }
    state.counters["records"] = records;
    state.counters["weeks"] = weeks.Count();
}
BENCHMARK(BM_LoadNineteenSeasons)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
