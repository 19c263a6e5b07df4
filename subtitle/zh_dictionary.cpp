#include "subtitle/zh_dictionary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velmora::subtitle {

namespace {

// The image: this header, then the lead bits, the pair bits, the pair
// slots, the pair nodes, the pages, the lead index, the first level's
// nodes, the deeper nodes' rows and the values, each beginning at a
// multiple of 8 bytes.
struct Header {
  char magic[8];
  uint32_t order;  // kOrder as this machine writes it
  uint32_t entries, longest_key, pages, lead_index, leads, rows, pair_words, pair_slots, values;
};
constexpr char kMagic[8] = {'V', 'M', 'Z', 'H', 'D', 'I', 'C', '1'};
constexpr uint32_t kOrder = 0x01020304;
constexpr size_t kLeadWords = 0x10000 * 2 / 64;
constexpr uint32_t kEmptySlot = ~uint32_t{0};

constexpr size_t padded(size_t n) { return (n + 7) / 8 * 8; }

struct Layout {
  size_t lead_bits, pair_bits, pair_slots, pair_nodes, pages, lead_index, leads, rows, values, size;
};

// Where each part of an image with these counts lies; 64-bit sums of
// 32-bit counts cannot overflow.
Layout layout_of(const Header& h) {
  Layout l{};
  l.lead_bits = padded(sizeof(Header));
  l.pair_bits = l.lead_bits + kLeadWords * 8;
  l.pair_slots = l.pair_bits + uint64_t{h.pair_words} * 8;
  l.pair_nodes = l.pair_slots + padded(uint64_t{h.pair_slots} * 4);
  l.pages = l.pair_nodes + uint64_t{h.pair_slots} * sizeof(ZhDictionary::Node);
  l.lead_index = l.pages + padded(uint64_t{h.pages} * 4);
  l.leads = l.lead_index + padded(uint64_t{h.lead_index} * 4);
  l.rows = l.leads + uint64_t{h.leads} * sizeof(ZhDictionary::Node);
  l.values = l.rows + uint64_t{h.rows} * sizeof(ZhDictionary::Node);
  l.size = l.values + padded(h.values);
  return l;
}

size_t count_chars(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Two code points in 42 bits.
// Two code points in 32 bits: the first whole, the second's last 11 bits;
// the node at the slot holds the second whole.
uint32_t pair_key(char32_t a, char32_t b) { return static_cast<uint32_t>(a << 11 | (b & 0x7FF)); }

// A slot of `slots` for a hash: its high bits scaled, as the table need not
// be a power of two.
size_t slot_of(uint32_t hash, size_t slots) { return (uint64_t{hash} * slots) >> 32; }

[[noreturn]] void bad_image() { throw std::runtime_error("not a dictionary image of this build"); }

}  // namespace

ZhChar zh_char_at_slow(std::string_view text, size_t i) {
  // Unicode's table 3-7: the second byte's range excludes overlong forms,
  // surrogates and values beyond U+10FFFF.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const size_t left = text.size() - i;
  const unsigned b0 = p[0];
  size_t n = 0;
  unsigned low = 0x80, high = 0xBF;
  char32_t c = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  }
  if (n == 0 || left < n || p[1] < low || p[1] > high) return {kNoZhChar, 1};
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0) != 0x80) return {kNoZhChar, 1};
    c = (c << 6) | (p[k] & 0x3F);
  }
  return {c, static_cast<uint32_t>(n)};
}

std::vector<ZhEntry> zh_entries(std::string_view text) {
  std::vector<ZhEntry> entries;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) continue;
    const std::string_view key = line.substr(0, tab);
    bool valid = true;
    for (size_t i = 0; i < key.size() && valid;) {
      const ZhChar c = zh_char_at(key, i);
      valid = c.code != kNoZhChar;
      i += c.size;
    }
    std::string_view value = line.substr(tab + 1);
    value = value.substr(0, value.find(' '));
    if (valid && value.size() <= UINT16_MAX) entries.push_back({key, value});
  }
  return entries;
}

ZhDictionary::ZhDictionary(std::string_view text) {
  std::vector<ZhEntry> entries = zh_entries(text);
  const auto by_key = [](const ZhEntry& a, const ZhEntry& b) { return a.key < b.key; };
  // OpenCC writes its dictionaries sorted; a file that is not gets sorted,
  // the first of two lines with one key counting.
  if (!std::is_sorted(entries.begin(), entries.end(), by_key))
    std::stable_sort(entries.begin(), entries.end(), by_key);
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const ZhEntry& a, const ZhEntry& b) { return a.key == b.key; }),
                entries.end());

  // The trie from the sorted keys, a node's children at once so that they
  // lie in a row: the keys below a node are a range of the entries, its
  // children the runs of that range with one character at `at`. The nodes
  // of the first character, of the second (looked up by pair) and the
  // deeper ones go apart.
  std::vector<Node> first, second, rows;
  std::vector<Node>* const levels[] = {&first, &second, &rows};
  std::string values;
  struct Pending {
    uint32_t level, node, first, past, at;
  };
  std::vector<Pending> pending;
  const auto add_children = [&](uint32_t level, uint32_t from, uint32_t past, uint32_t at) {
    std::vector<Node>& into = *levels[level];
    const auto start = static_cast<uint32_t>(into.size());
    for (uint32_t k = from; k < past;) {
      const ZhChar c = zh_char_at(entries[k].key, at);
      const std::string_view ch = entries[k].key.substr(at, c.size);
      uint32_t end = k + 1;
      while (end < past && entries[end].key.substr(at, c.size) == ch) ++end;
      // A row holds at most 65,535 nodes; no dictionary comes near.
      if (into.size() - start == UINT16_MAX) break;
      into.push_back({.code = c.code});
      pending.push_back({level, static_cast<uint32_t>(into.size() - 1), k, end, at + c.size});
      k = end;
    }
    return start;
  };
  add_children(0, 0, static_cast<uint32_t>(entries.size()), 0);
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    std::vector<Node>& level = *levels[p.level];
    Node node{.code = level[p.node].code};
    uint32_t from = p.first;
    if (entries[from].key.size() == p.at) {
      node.value = static_cast<uint32_t>(values.size() + 1);
      node.value_size = static_cast<uint16_t>(entries[from].value.size());
      values.append(entries[from].value);
      ++from;
    }
    if (from < p.past) {
      const size_t before = pending.size();
      const uint32_t below = std::min(p.level + 1, 2u);
      node.children = add_children(below, from, p.past, p.at);
      node.count = static_cast<uint16_t>(levels[below]->size() - node.children);
      // The first child first; the order does not change the trie, as each
      // node's children lie in a row either way.
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }
    level[p.node] = node;
  }

  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.order = kOrder;
  h.entries = static_cast<uint32_t>(entries.size());
  for (const ZhEntry& e : entries)
    h.longest_key = std::max(h.longest_key, static_cast<uint32_t>(count_chars(e.key)));
  h.pages = first.empty() ? 0 : (first.back().code >> 8) + 1;
  std::vector<uint32_t> pages(h.pages, 0);
  std::vector<uint32_t> lead_index(256, 0);  // the empty page
  std::vector<Node> leads(1);                // the empty node
  for (const Node& n : first) {
    uint32_t& page = pages[n.code >> 8];
    if (!page) {
      page = static_cast<uint32_t>(lead_index.size());
      lead_index.resize(lead_index.size() + 256, 0);
    }
    lead_index[page + (n.code & 0xFF)] = static_cast<uint32_t>(leads.size());
    leads.push_back(n);
  }
  h.lead_index = static_cast<uint32_t>(lead_index.size());
  h.leads = static_cast<uint32_t>(leads.size());
  h.rows = static_cast<uint32_t>(rows.size());
  h.values = static_cast<uint32_t>(values.size());
  // About 16 bits a pair, 8 KB to 128 KB: a false "may" is rare enough
  // that the processor learns to expect "no", and the bits of the largest
  // dictionary stay near.
  size_t pairs = 0;
  for (const Node& n : first) pairs += n.count;
  h.pair_words = 1024;
  while (h.pair_words * 64 < pairs * 16 && h.pair_words < 16384) h.pair_words *= 2;
  // At most half full, so that a pair that is not there is soon known.
  // Four fifths full at most: a pair that is not there is soon known, and
  // the table of the largest dictionary stays small.
  h.pair_slots = static_cast<uint32_t>(pairs + pairs / 4 + 1);

  const Layout l = layout_of(h);
  own_.assign(l.size / 8, 0);
  char* const image = reinterpret_cast<char*>(own_.data());
  std::memcpy(image, &h, sizeof h);
  auto* const lead_bits = reinterpret_cast<uint64_t*>(image + l.lead_bits);
  auto* const pair_bits = reinterpret_cast<uint64_t*>(image + l.pair_bits);
  auto* const slots = reinterpret_cast<uint32_t*>(image + l.pair_slots);
  auto* const pair_nodes = reinterpret_cast<Node*>(image + l.pair_nodes);
  std::fill(slots, slots + h.pair_slots, kEmptySlot);
  for (const Node& n : first) {
    if (n.code < 0x10000) {
      const uint64_t bits = (n.value ? 1 : 0) | (n.count ? 2 : 0);
      lead_bits[n.code >> 5] |= bits << ((n.code & 31) * 2);
    }
    for (uint32_t k = 0; k < n.count; ++k) {
      const Node& to = second[n.children + k];
      const uint32_t hash = ZhDictionary::pair_hash(n.code, to.code);
      for (const uint32_t bit :
           {hash & (h.pair_words * 64 - 1),
            ZhDictionary::pair_hash_2(n.code, to.code) & (h.pair_words * 64 - 1)})
        pair_bits[bit >> 6] |= uint64_t{1} << (bit & 63);
      size_t slot = slot_of(hash, h.pair_slots);
      while (slots[slot] != kEmptySlot) slot = slot + 1 == h.pair_slots ? 0 : slot + 1;
      slots[slot] = pair_key(n.code, to.code);
      pair_nodes[slot] = to;
    }
  }
  if (!pages.empty()) std::memcpy(image + l.pages, pages.data(), pages.size() * 4);
  std::memcpy(image + l.lead_index, lead_index.data(), lead_index.size() * 4);
  std::memcpy(image + l.leads, leads.data(), leads.size() * sizeof(Node));
  if (!rows.empty()) std::memcpy(image + l.rows, rows.data(), rows.size() * sizeof(Node));
  if (!values.empty()) std::memcpy(image + l.values, values.data(), values.size());
  use({image, l.size});
}

ZhDictionary::ZhDictionary(std::shared_ptr<const void> keep, std::string_view image)
    : keep_(std::move(keep)) {
  if (reinterpret_cast<uintptr_t>(image.data()) % 8) {
    own_.assign(padded(image.size()) / 8, 0);
    std::memcpy(own_.data(), image.data(), image.size());
    image = {reinterpret_cast<const char*>(own_.data()), image.size()};
    keep_.reset();
  }
  use(image);
}

void ZhDictionary::use(std::string_view image) {
  Header h;
  if (image.size() < sizeof h) bad_image();
  std::memcpy(&h, image.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.order != kOrder) bad_image();
  const Layout l = layout_of(h);
  if (l.size != image.size() || h.lead_index < 256 || h.lead_index % 256 || h.leads < 1 ||
      (h.pair_words & (h.pair_words - 1)) || !h.pair_words || !h.pair_slots)
    bad_image();
  const char* const base = image.data();
  lead_bits_ = reinterpret_cast<const uint64_t*>(base + l.lead_bits);
  pair_bits_ = reinterpret_cast<const uint64_t*>(base + l.pair_bits);
  pair_slots_ = reinterpret_cast<const uint32_t*>(base + l.pair_slots);
  pair_nodes_ = reinterpret_cast<const Node*>(base + l.pair_nodes);
  pages_ = reinterpret_cast<const uint32_t*>(base + l.pages);
  lead_index_ = reinterpret_cast<const uint32_t*>(base + l.lead_index);
  leads_ = reinterpret_cast<const Node*>(base + l.leads);
  rows_ = reinterpret_cast<const Node*>(base + l.rows);
  values_ = base + l.values;
  image_ = image;
  has_single_ = false;
  for (size_t k = 0; k < kLeadWords && !has_single_; ++k)
    has_single_ = lead_bits_[k] & 0x5555555555555555u;
  // Keys that begin beyond the first 65,536 code points have no bits.
  has_single_ = has_single_ || h.pages > 0x100;
  // Code points 0 to 127 have the first four words of bits.
  ascii_lead_ = lead_bits_[0] || lead_bits_[1] || lead_bits_[2] || lead_bits_[3];
  entries_ = h.entries;
  longest_key_ = h.longest_key;
  page_count_ = h.pages;
  pair_mask_ = uint64_t{h.pair_words} * 64 - 1;
  slot_count_ = h.pair_slots;
  lead_index_size_ = h.lead_index;
  lead_count_ = h.leads;
  row_count_ = h.rows;
  value_bytes_ = h.values;
}

// The image is not checked through when it is taken, which would cost a
// batch more than reading it: every number a look follows is checked as it
// is followed instead, so that a damaged image gives wrong words, never a
// read outside it.

const ZhDictionary::Node& ZhDictionary::lead_node(char32_t c) const {
  const size_t page = c >> 8;
  if (page >= page_count_) return leads_[0];
  const size_t at = size_t{pages_[page]} + (c & 0xFF);
  const uint32_t node = at < lead_index_size_ ? lead_index_[at] : 0;
  return leads_[node < lead_count_ ? node : 0];
}

const ZhDictionary::Node* ZhDictionary::pair_node(char32_t a, char32_t b) const {
  const uint32_t key = pair_key(a, b);
  size_t slot = slot_of(ZhDictionary::pair_hash(a, b), slot_count_);
  for (size_t tries = 0; tries < slot_count_; ++tries) {
    // The node lies at its slot's place, so that it is fetched while the
    // slot is.
    const uint32_t s = pair_slots_[slot];
    if (s == key && pair_nodes_[slot].code == b) return pair_nodes_ + slot;
    if (s == kEmptySlot) return nullptr;
    slot = slot + 1 == slot_count_ ? 0 : slot + 1;
  }
  return nullptr;
}

std::string_view ZhDictionary::value(const Node& n) const {
  if (uint64_t{n.value} - 1 + n.value_size > value_bytes_) return {};
  return {values_ + n.value - 1, n.value_size};
}

bool ZhDictionary::char_value(char32_t c, std::string_view& found) const {
  if (!may_be_key(c)) return false;
  const Node& n = lead_node(c);
  if (!n.value) return false;
  found = value(n);
  return true;
}

ZhDictionary::Match ZhDictionary::longest_prefix(std::string_view text) const {
  if (text.empty()) return {};
  const ZhChar lead = zh_char_at(text, 0);
  unsigned starts;  // 1: the character is a key, 2: longer keys begin with it
  if (lead.code < 0x10000) {
    starts = (lead_bits_[lead.code >> 5] >> ((lead.code & 31) * 2)) & 3;
  } else {
    const Node& n = lead_node(lead.code);
    starts = (n.value ? 1 : 0) | (n.count ? 2 : 0);
  }
  if (!starts) return {};
  Match best;
  if (starts & 1) {
    const Node& n = lead_node(lead.code);
    if (n.value) best = {lead.size, value(n)};
  }
  if (!(starts & 2) || lead.size == text.size()) return best;
  // The first two characters at once: most keys are short, and the rows of
  // common first characters are long.
  ZhChar c = zh_char_at(text, lead.size);
  if (!may_start(lead.code, c.code)) return best;
  const Node* n = pair_node(lead.code, c.code);
  if (!n) return best;
  size_t at = lead.size + c.size;
  for (;;) {
    if (n->value) best = {at, value(*n)};
    if (!n->count || at == text.size() || uint64_t{n->children} + n->count > row_count_)
      return best;
    c = zh_char_at(text, at);
    const Node* row = rows_ + n->children;
    const Node* end = row + n->count;
    const Node* found = row;
    if (n->count <= 8) {
      while (found != end && found->code < c.code) ++found;
    } else {
      found = std::lower_bound(row, end, c.code,
                               [](const Node& node, char32_t code) { return node.code < code; });
    }
    if (found == end || found->code != c.code) return best;
    n = found;
    at += c.size;
  }
}

}  // namespace velmora::subtitle
