#pragma once

// Simplified and Traditional Chinese conversion over OpenCC's dictionaries,
// as OpenCC's own configurations chain them. The text forms of the
// dictionaries come in as text (core/ reads them from disk); what a subtitle
// shows is converted, never its tags, drawings or the names a player looks
// up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::subtitle {

/// One dictionary of OpenCC in its text form: a line per entry,
/// "KEY<TAB>VALUE [VALUE...]", of which a conversion takes the first value.
class ZhDictionary {
 public:
  /// Reads the entries of `text`; a line without a tab, with an empty key
  /// or with a key that is not UTF-8 is passed over, and of two lines with
  /// one key the first counts. Never throws but for memory.
  explicit ZhDictionary(std::string text);
  ZhDictionary(const ZhDictionary&) = delete;
  ZhDictionary& operator=(const ZhDictionary&) = delete;

  struct Match {
    size_t length = 0;  // of the key in bytes; 0: no key
    std::string_view value;
  };
  /// The longest key that `text` begins with, and its first value.
  Match longest_prefix(std::string_view text) const;
  size_t size() const { return entries_.size(); }
  /// The most characters a key has.
  size_t longest_key() const { return longest_key_; }

 private:
  // A line of text_: its key, then a tab, then its first value.
  struct Entry {
    uint32_t key;
    uint16_t key_size, value_size;
  };
  std::string_view key(size_t k) const { return {text_.data() + entries_[k].key, entries_[k].key_size}; }
  std::string_view value(size_t k) const {
    return {text_.data() + entries_[k].key + entries_[k].key_size + 1, entries_[k].value_size};
  }
  // The keys as a trie: a node's children are a row of nodes_ (from
  // `children`, `count` of them), the code point each stands for at the
  // same place in codes_, in order, so that a step down is a search over a
  // few numbers in a row. A node holds the value of the key that ends there
  // itself, as each look elsewhere costs a trip to memory.
  struct Node {
    uint32_t children = 0;
    uint16_t count = 0, value_size = 0;
    uint32_t value = 0;  // where in text_, plus 1; 0: no key ends here
  };
  // The first level by code point, in pages of 256 code points: pages_
  // gives a page's start in lead_, 0 the empty page that no key begins in.
  const Node& lead_node(char32_t c) const {
    const size_t page = c >> 8;
    return lead_[page < pages_.size() ? pages_[page] + (c & 0xFF) : 0];
  }
  // Whether a key of two characters or more may begin with a and b: most
  // characters of a subtitle start no key, or no key with the character
  // after them, and these bits answer that without leaving the cache.
  bool may_start(char32_t a) const {
    return a >= 0x10000 || (lead_bits_[a >> 6] >> (a & 63)) & 1;
  }
  size_t pair_bit(char32_t a, char32_t b) const {
    return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u)) & (pair_bits_.size() * 64 - 1);
  }
  bool may_start(char32_t a, char32_t b) const {
    const size_t bit = pair_bit(a, b);
    return (pair_bits_[bit >> 6] >> (bit & 63)) & 1;
  }

  std::string text_;
  // Keys in byte order, offsets into the text rather than copies: loading a
  // batch's dictionaries costs little beside its files.
  std::vector<Entry> entries_;
  std::vector<Node> nodes_, lead_;
  std::vector<uint32_t> codes_, pages_;
  std::vector<uint64_t> lead_bits_, pair_bits_;
  size_t longest_key_ = 0;
};

/// A conversion as an OpenCC configuration describes it: the text is cut
/// into the longest words of the segmentation dictionary and the runs
/// between them, and each piece goes through every step of the chain in
/// turn. A step walks its piece: where one of its dictionaries (the first
/// that has a key there) has a key, the longest such key becomes its first
/// value; elsewhere a character stays.
struct ZhConversion {
  std::shared_ptr<const ZhDictionary> segmentation;
  std::vector<std::vector<std::shared_ptr<const ZhDictionary>>> chain;

  /// Appends the text converted. Adds to `changed`, when given, the
  /// characters of the text that a step replaced by others.
  void append(std::string& out, std::string_view text, size_t* changed = nullptr) const;
  std::string convert(std::string_view text) const;
};

/// Appends an event's text (the Text field of a Dialogue line) with what it
/// shows as characters converted; override blocks with their tags and
/// arguments, drawings and the escapes "\N", "\n" and "\h" stay as they are,
/// and each piece between them is converted by itself. With
/// `chinese_lines_only` (the bilingual layout) only the lines (between "\N")
/// that classify_line takes for Chinese are converted.
void append_converted_event_text(std::string& out, std::string_view text, const ZhConversion& c,
                                 bool chinese_lines_only, size_t* changed = nullptr);

/// Converts the Text field of every Dialogue line of `lines` from byte
/// `from` on (event lines as the writer writes them, each ending with LF;
/// `from` at the start of one). Other lines (Comment lines, a header) stay
/// as they are.
void convert_dialogue_lines(std::string& lines, size_t from, const ZhConversion& c,
                            bool chinese_lines_only, size_t* changed = nullptr);

}  // namespace velmora::subtitle
