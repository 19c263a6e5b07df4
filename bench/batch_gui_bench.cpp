// The window's batch against the command line's with one job, on the same
// folder of SRT files: what the log lines and redraws add to the conversion.
// Run under Xvfb; bench/convert passes the corpus folder in
// VELMORA_BENCH_SRT_DIR (default: bench/convert's own corpus).
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/app.h"
#include "cli/convert_cli.h"
#include "core/input_paths.h"
#include "core/report.h"
#include "testing/scripted_dialogs.h"

namespace fs = std::filesystem;

namespace {

std::string corpus() {
  const char* dir = std::getenv("VELMORA_BENCH_SRT_DIR");
  return dir ? dir : "/tmp/velmora-bench-convert/corpus/srt";
}

fs::path fresh_output(const char* name) {
  const fs::path out = fs::temp_directory_path() / name;
  fs::remove_all(out);
  return out;
}

// "开始转换" with every file of the folder in the list, outputs new.
void BM_WindowBatch(benchmark::State& state) {
  if (!fs::is_directory(corpus())) return state.SkipWithError("no corpus: run bench/convert");
  velmora::tk::Interp interp;
  interp.init_tk();
  auto dialogs = std::make_unique<velmora::testing_support::ScriptedDialogs>();
  auto* calls = &dialogs->calls;
  velmora::App app(interp, std::move(dialogs));
  app.auto_save_default.set(0);
  app.inputs._add_input_paths({corpus()}, "文件夹");
  const fs::path out = fresh_output("velmora-bench-window-batch");
  app.inputs.output_dir = velmora::core::from_fs_path(out);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    interp.call({app.log_panel.txt_log, "delete", "1.0", "end"});
    interp.update_idletasks();
    calls->clear();
    state.ResumeTiming();
    app.convert_all();
    app.wait_for_batch();
    state.PauseTiming();
    if (calls->empty() ||
        calls->back().text !=
            velmora::core::summary_line(static_cast<int>(app.inputs.input_files.size()), 0))
      state.SkipWithError("not every file converted");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<long long>(app.inputs.input_files.size()));
}
BENCHMARK(BM_WindowBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// velmora-convert -j 1 on the same folder, in this process.
void BM_ConvertOneJob(benchmark::State& state) {
  if (!fs::is_directory(corpus())) return state.SkipWithError("no corpus: run bench/convert");
  const fs::path out = fresh_output("velmora-bench-one-job");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    std::ostringstream stdout_text, stderr_text;
    state.ResumeTiming();
    const int status = velmora::cli::run(
        {"-j", "1", "-o", velmora::core::from_fs_path(out), corpus()}, stdout_text, stderr_text);
    if (status != 0) state.SkipWithError("velmora-convert failed");
  }
}
BENCHMARK(BM_ConvertOneJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
