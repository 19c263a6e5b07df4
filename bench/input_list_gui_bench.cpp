// Adding a large folder tree to the input list: the walk, the extension test,
// the duplicate check and the list box, as "添加文件夹" does it.
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "core/input_paths.h"
#include "testing/scripted_dialogs.h"

namespace fs = std::filesystem;

namespace {

// 20,000 supported and 5,000 unsupported files in 250 folders of 100.
fs::path make_tree() {
  // The path is fixed so that both benchmarks and later runs share one tree. The "done" file is
  // created after all the others, so a folder without it is taken for a half-built tree and is
  // deleted and built again.
  const fs::path root = fs::temp_directory_path() / "velmora-bench-tree";
  if (fs::exists(root / "done")) return root;
  fs::remove_all(root);
  const char* kinds[] = {".srt", ".ass", ".txt", ".SRT", ".mp4"};
  // Folders 0 to 24 go under season 0, 25 to 49 under season 1, and so on up to season 9. Within a
  // folder f % 5 gives each extension 20 files, so .mp4 makes up 5,000 of the 25,000.
  for (int d = 0; d < 250; ++d) {
    const fs::path dir =
        root / ("season " + std::to_string(d / 25)) / ("disc " + std::to_string(d));
    fs::create_directories(dir);
    for (int f = 0; f < 100; ++f) std::ofstream(dir / ("ep" + std::to_string(f) + kinds[f % 5]));
  }
  std::ofstream(root / "done");
  return root;
}

// The list is emptied with the clock stopped, so each iteration adds to an empty list instead of
// meeting 20,000 duplicates. Items per second count all 25,000 files walked, not just the 20,000
// kept.
void BM_AddFolderTree(benchmark::State& state) {
  const fs::path root = make_tree();
  velmora::tk::Interp interp;
  interp.init_tk();
  // Declared after the interpreter, so it is destroyed first, while the interpreter still exists.
  velmora::App app(interp, std::make_unique<velmora::testing_support::ScriptedDialogs>());
  for (auto _ : state) {
    app.inputs._add_input_paths({velmora::core::from_fs_path(root)}, "文件夹");
    state.PauseTiming();
    if (app.inputs.input_files.size() != 20000) state.SkipWithError("wrong count");
    app.clear_inputs();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 25000);
}
BENCHMARK(BM_AddFolderTree)->Unit(benchmark::kMillisecond);

// "移除选中" on 20,000 selected entries: every entry, or every other one
// (10,000 runs of one entry).
void BM_RemoveSelection(benchmark::State& state) {
  const fs::path root = make_tree();
  velmora::tk::Interp interp;
  interp.init_tk();
  velmora::App app(interp, std::make_unique<velmora::testing_support::ScriptedDialogs>());
  // Step 1 selects everything and must leave 0 entries; step 2 selects 0, 2, 4 up to 19998 and
  // must leave 10,000.
  const long long step = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    app.clear_inputs();
    app.inputs._add_input_paths({velmora::core::from_fs_path(root)}, "文件夹");
    if (app.inputs.input_files.size() != 20000) state.SkipWithError("wrong count");
    for (long long i = 0; i < 20000; i += step)
      interp.call({app.inputs.lst_inputs, "selection", "set", i});
    // Only the removal is timed; filling the list, selecting and checking the count all happen
    // with the clock stopped.
    state.ResumeTiming();
    app.remove_selected_inputs();
    state.PauseTiming();
    if (app.inputs.input_files.size() != static_cast<size_t>(20000 - 20000 / step))
      state.SkipWithError("wrong count left");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoveSelection)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Tcl wants this call before any interpreter is created, and the benchmarks create theirs later.
  Tcl_FindExecutable(argv[0]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
