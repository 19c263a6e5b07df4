#include "subtitle/cue_pairs.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "subtitle/ass_writer.h"
#include "subtitle/bilingual.h"
#include "subtitle/notation.h"
#include "subtitle/srt_reader.h"

namespace velmora::subtitle {

namespace {

long long duration(const CueSpan& c) { return std::max(0LL, c.end - c.start); }

long long overlap(const CueSpan& a, const CueSpan& b) {
  return std::max(0LL, std::min(a.end, b.end) - std::max(a.start, b.start));
}

// Indices of `cues` by start.
std::vector<size_t> by_start(std::span<const CueSpan> cues) {
  std::vector<size_t> order(cues.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cues[a].start < cues[b].start; });
  return order;
}

}  // namespace

std::vector<CueGroup> match_cues(std::span<const CueSpan> first, std::span<const CueSpan> second) {
  struct Edge {
    size_t a, b;
    long long shared, joint;  // the time both show, and the time either shows
  };
  // Every pair that overlaps enough, found in one sweep by start: a cue of
  // the first file looks only at the cues of the second that started before
  // it ended and had not ended when it started.
  std::vector<Edge> edges;
  const std::vector<size_t> second_order = by_start(second);
  std::vector<size_t> active;
  size_t next = 0;
  for (const size_t a : by_start(first)) {
    const CueSpan& ca = first[a];
    // The first file's starts only grow: a cue that has ended is done.
    std::erase_if(active, [&](size_t b) { return second[b].end <= ca.start; });
    for (; next < second_order.size() && second[second_order[next]].start < ca.end; ++next)
      if (second[second_order[next]].end > ca.start) active.push_back(second_order[next]);
    for (const size_t b : active) {
      const long long shared = overlap(ca, second[b]);
      if (shared <= 0 || shared * 2 < std::min(duration(ca), duration(second[b]))) continue;
      edges.push_back({a, b, shared, duration(ca) + duration(second[b]) - shared});
    }
  }
  // Cues that share the most of their time pair first: a cue beside two
  // others goes with the one it matches, not the one it touches.
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) {
    // Equal fractions divide to equal doubles: ties stay in sweep order.
    return static_cast<double>(x.shared) / static_cast<double>(x.joint) >
           static_cast<double>(y.shared) / static_cast<double>(y.joint);
  });
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> group_of_first(first.size(), kNone), group_of_second(second.size(), kNone);
  std::vector<CueGroup> groups;
  for (const Edge& e : edges) {
    const size_t ga = group_of_first[e.a], gb = group_of_second[e.b];
    if (ga == kNone && gb == kNone) {
      group_of_first[e.a] = group_of_second[e.b] = groups.size();
      groups.push_back({{e.a}, {e.b}});
    } else if (ga != kNone && gb == kNone) {
      // A short cue of the second file joins a longer cue of the first
      // that has no other partner of several.
      CueGroup& g = groups[ga];
      if (g.first.size() == 1 && duration(second[e.b]) < duration(first[e.a])) {
        g.second.push_back(e.b);
        group_of_second[e.b] = ga;
      }
    } else if (ga == kNone && gb != kNone) {
      CueGroup& g = groups[gb];
      if (g.second.size() == 1 && duration(first[e.a]) < duration(second[e.b])) {
        g.first.push_back(e.a);
        group_of_first[e.a] = gb;
      }
    }
  }
  for (size_t a = 0; a < first.size(); ++a)
    if (group_of_first[a] == kNone) groups.push_back({{a}, {}});
  for (size_t b = 0; b < second.size(); ++b)
    if (group_of_second[b] == kNone) groups.push_back({{}, {b}});
  auto start_of = [&](const CueGroup& g) {
    return g.first.empty()
               ? std::make_tuple(second[g.second.front()].start, size_t{1}, g.second.front())
               : std::make_tuple(first[g.first.front()].start, size_t{0}, g.first.front());
  };
  for (CueGroup& g : groups) {
    auto by_time = [](std::span<const CueSpan> cues) {
      return [cues](size_t x, size_t y) {
        return std::tie(cues[x].start, x) < std::tie(cues[y].start, y);
      };
    };
    std::sort(g.first.begin(), g.first.end(), by_time(first));
    std::sort(g.second.begin(), g.second.end(), by_time(second));
  }
  std::sort(groups.begin(), groups.end(),
            [&](const CueGroup& x, const CueGroup& y) { return start_of(x) < start_of(y); });
  return groups;
}

int PairCounts::paired_percent() const {
  const size_t all = chinese_cues + other_cues;
  if (all == 0) return 100;
  const size_t paired = all - chinese_alone - other_alone;
  return static_cast<int>(paired * 100 / all);
}

PairCounts append_paired_srt_events(std::string& out, std::string_view chinese_srt,
                                    std::string_view other_srt, std::string_view style,
                                    std::string_view second_style,
                                    const std::optional<WrapConfig>& wrap_cfg, bool chinese_first,
                                    const std::function<void(std::string&)>& line_done,
                                    const CueReader& read_chinese, const CueReader& read_other) {
  PairCounts counts;
  // Both files whole: a cue of one may pair with any of the other.
  std::vector<SrtEntry> chinese, other;
  counts.chinese_repeats =
      read_chinese(chinese_srt, [&](SrtEntry& e) { chinese.push_back(std::move(e)); });
  counts.other_repeats = read_other(other_srt, [&](SrtEntry& e) { other.push_back(std::move(e)); });
  counts.chinese_cues = chinese.size();
  counts.other_cues = other.size();
  auto spans = [](const std::vector<SrtEntry>& entries) {
    std::vector<CueSpan> s;
    s.reserve(entries.size());
    for (const SrtEntry& e : entries)
      s.push_back({ass_time_centiseconds(e.start), ass_time_centiseconds(e.end)});
    return s;
  };
  const std::vector<CueSpan> chinese_spans = spans(chinese), other_spans = spans(other);
  const std::vector<CueGroup> groups = match_cues(chinese_spans, other_spans);

  std::vector<long long> differences;
  std::string joined_chinese, joined_other;
  auto join = [](std::string& to, const std::vector<SrtEntry>& entries,
                 const std::vector<size_t>& picked) {
    to.clear();
    for (const size_t i : picked) {
      if (!to.empty()) to.push_back(' ');
      to.append(entries[i].text);
    }
  };
  auto wrapped = [&](std::string_view text) {
    return wrap_cfg ? auto_wrap_export(text, wrap_cfg) : std::string(text);
  };
  for (const CueGroup& g : groups) {
    if (g.second.empty()) {
      ++counts.chinese_alone;
      const SrtEntry& e = chinese[g.first.front()];
      append_dialogue(out, e.start, e.end, style, e.name, wrapped(e.text));
    } else if (g.first.empty()) {
      ++counts.other_alone;
      const SrtEntry& e = other[g.second.front()];
      append_dialogue(out, e.start, e.end, second_style, e.name, wrapped(e.text));
    } else {
      ++counts.pairs;
      differences.push_back(other_spans[g.second.front()].start -
                            chinese_spans[g.first.front()].start);
      join(joined_chinese, chinese, g.first);
      join(joined_other, other, g.second);
      // The Chinese timing: the other file's cues are shown with the lines
      // they translate.
      const auto last_end = std::max_element(
          g.first.begin(), g.first.end(),
          [&](size_t x, size_t y) { return chinese_spans[x].end < chinese_spans[y].end; });
      const SrtEntry& first = chinese[g.first.front()];
      const std::string_view name =
          first.name.empty() ? std::string_view(other[g.second.front()].name) : first.name;
      append_dialogue(out, first.start, chinese[*last_end].end, style, name, {});
      out.pop_back();
      append_paired_event_text(out, joined_chinese, joined_other, second_style, wrap_cfg,
                               chinese_first);
      out.push_back('\n');
    }
    line_done(out);
  }
  if (!differences.empty()) {
    const auto middle = differences.begin() + static_cast<std::ptrdiff_t>(differences.size() / 2);
    std::nth_element(differences.begin(), middle, differences.end());
    counts.median_start_difference_cs = *middle;
  }
  return counts;
}

}  // namespace velmora::subtitle
