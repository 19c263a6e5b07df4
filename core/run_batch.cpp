#include "core/run_batch.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::core {

PairedInputs batch_inputs(std::span<const std::string> inputs, const Job& job) {
  if (job.pair_files) return pair_inputs(inputs);
  return {std::vector<std::string>(inputs.begin(), inputs.end()),
          std::vector<std::string>(inputs.size())};
}

void run_batch(std::span<const std::string> given, std::string_view output_dir, const Job& job,
               unsigned workers, const ResultSink& on_result, std::stop_token stop) {
  // Paired or not, from here on an input is what makes one output.
  const PairedInputs batch = batch_inputs(given, job);
  const std::span<const std::string> inputs = batch.inputs;
  std::vector<PlannedOutput> outputs =
      plan_outputs(inputs, output_dir, kNativePathStyle, file_keys(), job.kept_files,
                   batch.partners, job.both_scripts.has_value());
  mark_new_outputs(outputs);

  const size_t n = inputs.size();
  std::vector<std::optional<FileResult>> done(n);
  std::mutex mutex;
  size_t next = 0;
  size_t reported = 0;
  // The first exception of the sink ends the batch; it is thrown again once
  // every worker has stopped.
  std::exception_ptr failure;
  auto worker = [&] {
    Workspace work;
    for (;;) {
      size_t i;
      {
        std::lock_guard lock(mutex);
        if (next == n || failure) return;
        i = next++;
      }
      FileResult result;
      if (stop.stop_requested()) {
        result.in_path = inputs[i];
        result.out_path = outputs[i].path;
        result.partner = outputs[i].partner;
        result.state = FileResult::State::NotConverted;
      } else {
        result = convert_file(inputs[i], outputs[i], job, work);
      }
      std::lock_guard lock(mutex);
      done[i] = std::move(result);
      // Results are handed over under the lock: the sink sees them one at a
      // time and in order, whichever worker finished last.
      for (; !failure && reported < n && done[reported]; ++reported) {
        try {
          on_result(*done[reported]);
        } catch (...) {
          failure = std::current_exception();
        }
        done[reported].reset();
      }
    }
  };
  workers = static_cast<unsigned>(std::clamp<size_t>(workers, 1, std::max<size_t>(1, n)));
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(worker);
  worker();
  for (auto& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace velmora::core
