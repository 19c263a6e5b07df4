// Any text read as an SSA script gives an ASS script without a CR, whose
// event lines come out as whole lines; restyled as an ASS input is, it
// keeps to what restyling promises of any script.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "subtitle/ass_reader.h"
#include "subtitle/ass_restyle.h"
#include "subtitle/ssa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)velmora::subtitle::is_ssa_script(text);
  const std::string ass = velmora::subtitle::ssa_script_as_ass(text);
  FUZZ_CHECK(ass.find('\r') == std::string::npos);
  FUZZ_CHECK(ass.empty() || ass.ends_with('\n'));
  if (const auto styles = velmora::subtitle::ssa_styles_as_ass(text))
    FUZZ_CHECK(styles->starts_with("[V4+ Styles]") && styles->find('\r') == std::string::npos);
  const velmora::subtitle::RestyleRequest request{
      .style_name = "Default", .play_res = velmora::subtitle::PlayRes{1920, 1080}};
  const velmora::subtitle::RestylePlan plan = velmora::subtitle::plan_restyle(ass, request);
  std::string out;
  velmora::subtitle::append_restyled_events(out, ass, request, plan, [](std::string&) {});
  FUZZ_CHECK(out.empty() || out.ends_with('\n'));
  return 0;
}
