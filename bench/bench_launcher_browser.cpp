// The launcher's built-in file browser lists and sorts its folder again on
// every frame it draws: one frame's listing of a folder of 5,000 files
// (and 50 folders), with the ROM pattern to match. Ten listings run, so
// callgrind with --toggle-collect='builtin_picker_list()' counts ten.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/ui/file_browser.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("ziz_bench_browser_" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < 5000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, i % 2 ? "Game %04d.nes" : "notes %04d.txt", (i * 7919) % 5000);
            std::ofstream(dir / name) << "x";
        }
        for (int i = 0; i < 50; ++i) fs::create_directories(dir / ("Folder " + std::to_string(i)));
    }
    ~Folder() { fs::remove_all(dir); }
};

void BM_BrowserListing(benchmark::State& state) {
    static Folder folder;
    PickRequest r;
    r.patterns = {"*.nes"};
    r.start_path = folder.dir.string();
    open_builtin_picker(nullptr, std::move(r));
    size_t shown = 0;
    for (auto _ : state) {
        const std::vector<PickerEntry> entries = builtin_picker_list();
        shown = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = double(shown);
}
BENCHMARK(BM_BrowserListing)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
