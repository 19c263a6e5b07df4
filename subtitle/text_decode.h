#pragma once

// The bytes of a text file to UTF-8 text. Nothing here touches the disk:
// core/files.h reads and writes the files.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::subtitle {

/// How the bytes of a text file were read, apart from the text itself.
struct Decoding {
  /// ICU's name of the encoding the bytes were read in ("UTF-8", "GB18030",
  /// "windows-1251", ...); empty when no encoding read them whole and the
  /// undecodable bytes were dropped.
  std::string encoding;
  /// Bytes dropped because they formed no character.
  size_t dropped_bytes = 0;
  /// Bytes of a UTF-8 file that formed no character and were read one by
  /// one in the single-byte code page `stray_encoding` instead.
  size_t stray_bytes = 0;
  std::string stray_encoding;
  /// Set when another encoding may be the right one: the file gave too
  /// little to tell, two readings were both plausible, or stray bytes were
  /// read. Never set for strictly valid UTF-8, a byte order mark or a forced
  /// encoding.
  bool unsure = false;
};

/// What decoding made of the bytes of a text file.
struct DecodedText : Decoding {
  /// UTF-8; with LF line ends whenever an encoding read the bytes whole
  /// (see decode_bytes).
  std::string text;
};

/// Bytes of a text file to UTF-8 text, whatever the bytes, with LF line ends:
/// UTF-32 or UTF-16 when the file starts with their byte order mark, else
/// strict UTF-8 (a leading mark dropped); else UTF-8 with a few stray bytes
/// read in the code page of its other letters (unsure); else UTF-8 with the
/// undecodable bytes dropped when nearly all of the file is UTF-8; else the
/// legacy encoding whose reading looks most like text, the detector's answer
/// breaking ties (a GB18030 reading that looks like Chinese stays; unsure
/// when the file is short and another reading comes close); else UTF-8 with
/// the undecodable bytes dropped and nothing else changed, line ends
/// included (every reader takes CR, CR LF and LF alike). Never throws.
DecodedText decode_bytes(std::string_view bytes);

/// The bytes read strictly in one encoding (an ICU converter name), a byte
/// order mark dropped, with LF line ends. Throws std::invalid_argument for an
/// encoding ICU does not know and std::runtime_error (a message for the
/// user, naming the encoding and the first bad byte) for bytes it cannot read.
DecodedText decode_bytes_as(std::string_view bytes, std::string_view encoding);

/// decode_bytes(bytes).text
std::string decode_text(std::string_view bytes);

/// Decoded text that may be a view of the bytes it came from.
struct TextView : Decoding {
  /// UTF-8. When the bytes were UTF-8 already this is they themselves (a
  /// leading byte order mark skipped) with their line ends as stored; every
  /// reader takes CR, CR LF and LF alike. Otherwise it is `decoded.text`.
  std::string_view text;
  DecodedText decoded;
};

/// decode_bytes (or decode_bytes_as, given an encoding) without copying the
/// bytes when they are UTF-8 already. The result may point into `bytes`.
TextView decode_view(std::string_view bytes, std::string_view encoding = {});

/// Asks the system to back a large buffer with huge pages where it offers
/// them: each small page of fresh memory costs a fault on its first touch,
/// which for a film's subtitles took longer than reading them. A hint only.
void advise_huge_pages(char* data, size_t size);

}  // namespace velmora::subtitle
