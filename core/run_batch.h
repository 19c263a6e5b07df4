#pragma once

#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/batch.h"
#include "core/input_pairs.h"

namespace velmora::core {

/// The inputs of a batch as it converts them: one each, or with the job's
/// pair_files two files of one video as one, the Chinese file with its
/// partner (pair_inputs).
PairedInputs batch_inputs(std::span<const std::string> inputs, const Job& job);

/// Receives the result of each input of a batch.
using ResultSink = std::function<void(const FileResult&)>;

/// Converts every input (batch_inputs: a pair is one) into `output_dir` on
/// `workers` threads (the calling thread is one of them), planning the
/// outputs first (plan_outputs with
/// this machine's file keys and the job's kept files, then
/// mark_new_outputs). Each result goes to
/// `on_result` in input order as soon as it and every one before it are
/// done, one call at a time, from whichever thread finished it. Once `stop`
/// is requested no further input is started: the files in progress finish
/// and are written whole, and every input not started yet is reported as
/// State::NotConverted without being touched. Returns when every result has
/// been handed over; throws only what `on_result` throws.
void run_batch(std::span<const std::string> inputs, std::string_view output_dir, const Job& job,
               unsigned workers, const ResultSink& on_result, std::stop_token stop = {});

}  // namespace velmora::core
