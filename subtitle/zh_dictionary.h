#pragma once

// One of OpenCC's dictionaries, looked up by the longest key a text begins
// with. It is built from the dictionary's text form, or taken whole from
// the image a build made of it (zh_image_main.cpp), which is read in place:
// a batch then pays for reading a file, not for building a trie.
//
// Needs nothing but the standard library, so that the build's image tool
// can be made from it alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::subtitle {

/// A character of UTF-8 text and its size in bytes. An invalid byte is a
/// character of one byte with the code kNoZhChar, which no key has.
struct ZhChar {
  char32_t code;
  uint32_t size;
};
inline constexpr char32_t kNoZhChar = 0x110000;

/// The character at text[i] (i < text.size()).
ZhChar zh_char_at_slow(std::string_view text, size_t i);
inline ZhChar zh_char_at(std::string_view text, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  if (p[0] < 0x80) return {p[0], 1};
  // The common case, a character of three bytes, is read here.
  if ((p[0] & 0xF0) == 0xE0 && text.size() - i >= 3 && (p[1] & 0xC0) == 0x80 &&
      (p[2] & 0xC0) == 0x80) {
    const char32_t c =
        (char32_t{p[0] & 0x0Fu} << 12) | (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
  }
  return zh_char_at_slow(text, i);
}

/// The entries of a dictionary's text form in the order of its lines: a
/// line without a tab, with an empty key, with a key that is not UTF-8 or
/// with a first value of more than 65,535 bytes is passed over.
struct ZhEntry {
  std::string_view key, value;  // the first value
};
std::vector<ZhEntry> zh_entries(std::string_view text);

/// One dictionary of OpenCC: "KEY<TAB>VALUE [VALUE...]" a line in its text
/// form, of which a conversion takes the first value.
class ZhDictionary {
 public:
  /// Reads the entries of `text`; a line without a tab, with an empty key
  /// or with a key that is not UTF-8 is passed over, and of two lines with
  /// one key the first counts. Never throws but for memory.
  explicit ZhDictionary(std::string_view text);
  /// Takes the bytes that image() gave (here or in another process of the
  /// same kind of machine) and uses them in place while `keep` holds them.
  /// Throws std::runtime_error when they are not such an image, so that a
  /// damaged file never leads a look astray.
  ZhDictionary(std::shared_ptr<const void> keep, std::string_view image);
  ZhDictionary(const ZhDictionary&) = delete;
  ZhDictionary& operator=(const ZhDictionary&) = delete;

  /// The dictionary as bytes for the constructor above.
  std::string_view image() const { return image_; }

  struct Match {
    size_t length = 0;  // of the key in bytes; 0: no key
    std::string_view value;
  };
  /// The longest key that `text` begins with, and its first value.
  Match longest_prefix(std::string_view text) const;
  /// Whether the character a may be a key, and whether a key of two
  /// characters or more may begin with a and b: "no" is sure, and costs a
  /// look at bits that stay in the cache. Most characters of a subtitle
  /// start no key, or no key with the character after them: these looks
  /// spare them the trie.
  bool may_be_key(char32_t a) const {
    return a >= 0x10000 || ((lead_bits_[a >> 5] >> ((a & 31) * 2)) & 1);
  }
  bool may_start(char32_t a, char32_t b) const {
    // Two bits a pair: a false "may" is then rarer than a true one.
    const size_t bit = pair_hash(a, b) & pair_mask_;
    const size_t other = pair_hash_2(a, b) & pair_mask_;
    return (pair_bits_[bit >> 6] >> (bit & 63)) & (pair_bits_[other >> 6] >> (other & 63)) & 1;
  }
  /// Whether longest_prefix may find a key in a text that begins with the
  /// characters a and b (b: kNoZhChar when a ends the text).
  bool may_match(char32_t a, char32_t b) const { return may_start(a, b) || may_be_single_key(a); }
  bool may_be_single_key(char32_t c) const { return has_single_ && may_be_key(c); }
  /// Whether some key begins with an ASCII character: most do not, and a
  /// line of English then passes their steps untouched.
  bool begins_with_ascii() const { return ascii_lead_; }
  /// Whether the character c alone is a key, and if so its value: the look
  /// of a step whose keys are single characters.
  bool char_value(char32_t c, std::string_view& value) const;
  size_t size() const { return entries_; }
  /// The most characters a key has.
  size_t longest_key() const { return longest_key_; }

  // The keys as a trie. A node's children are a row of rows_ in the order
  // of their code points, and each holds what a look needs of it (the
  // value of the key that ends there, where its own children are), as
  // every trip elsewhere in memory costs more than the search.
  struct Node {
    uint32_t code = 0;
    uint32_t children = 0;  // the first of them in rows_
    uint16_t count = 0, value_size = 0;
    uint32_t value = 0;  // where in values_, plus 1; 0: no key ends here
  };

 private:
  void use(std::string_view image);
  std::string_view value(const Node& n) const;
  // The first level by code point, in pages of 256 code points: pages_
  // gives a page's start in lead_index_, 0 the empty page that no key
  // begins in, and lead_index_ a code point's node in leads_, 0 the empty
  // node.
  const Node& lead_node(char32_t c) const;
  static uint32_t pair_hash(char32_t a, char32_t b) {
    return (static_cast<uint32_t>(a) * 0x9E3779B1u) ^ (static_cast<uint32_t>(b) * 0x85EBCA77u);
  }
  static uint32_t pair_hash_2(char32_t a, char32_t b) {
    return (static_cast<uint32_t>(a) * 0xC2B2AE3Du) ^ (static_cast<uint32_t>(b) * 0x27D4EB2Fu);
  }
  // The node that the characters a and b lead to, from a table by pair:
  // the rows of common first characters are long, and most keys short.
  const Node* pair_node(char32_t a, char32_t b) const;

  std::shared_ptr<const void> keep_;
  std::vector<uint64_t> own_;  // the image, when built here
  std::string_view image_;
  size_t entries_ = 0, longest_key_ = 0, page_count_ = 0, pair_mask_ = 0, slot_count_ = 0;
  size_t lead_index_size_ = 0, lead_count_ = 0, row_count_ = 0, value_bytes_ = 0;
  bool has_single_ = true;  // some key is a single character
  bool ascii_lead_ = true;
  const uint64_t* lead_bits_ = nullptr;
  const uint64_t* pair_bits_ = nullptr;
  const uint32_t* pair_slots_ = nullptr;
  const Node* pair_nodes_ = nullptr;
  const uint32_t* pages_ = nullptr;
  const uint32_t* lead_index_ = nullptr;
  const Node* leads_ = nullptr;
  const Node* rows_ = nullptr;
  const char* values_ = nullptr;
};

}  // namespace velmora::subtitle
