// Prints, as Markdown tables, how Velmora reads the encoding of every file of
// the real-file corpus and of the legacy-encoded samples in
// testdata/encodings, beside what uchardet and ICU's charset detection say
// alone. Usage: encoding_table SOURCE_DIR CORPUS_DIR

#include <uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "subtitle/text_decode.h"
#include "subtitle/unicode_text.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps line ends and every other byte as stored, since the detectors must see the raw
// file. A file that cannot be opened gives an empty string, not an error.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The detector gives its answer only once uchardet_data_end has marked the end of the input. The
// name it returns belongs to the detector, so it is copied into a string before uchardet_delete.
// An empty name means nothing was recognised.
std::string uchardet_says(const std::string& bytes) {
  uchardet_t d = uchardet_new();
  uchardet_handle_data(d, bytes.data(), bytes.size());
  uchardet_data_end(d);
  std::string name = uchardet_get_charset(d);
  uchardet_delete(d);
  return name.empty() ? "(none)" : name;
}

// One error code runs through all the calls: ICU functions return at once when it already holds a
// failure, so a single test after ucsdet_detect covers the earlier steps. The detector keeps a
// pointer to the bytes instead of copying them, and it owns the match, so name and confidence (0
// to 100) are read before ucsdet_close.
std::string icu_says(const std::string& bytes) {
  UErrorCode err = U_ZERO_ERROR;
  UCharsetDetector* d = ucsdet_open(&err);
  ucsdet_setText(d, bytes.data(), static_cast<int32_t>(bytes.size()), &err);
  const UCharsetMatch* m = ucsdet_detect(d, &err);
  std::string name = U_SUCCESS(err) && m ? ucsdet_getName(m, &err) : "(none)";
  if (U_SUCCESS(err) && m) name += " (" + std::to_string(ucsdet_getConfidence(m, &err)) + ")";
  ucsdet_close(d);
  return name;
}

struct Row {
  std::string file, truth;
  std::string bytes;
  std::string expected_text;  // the text read in the true encoding
};

// Prints one table and returns how many rows were read wrong. A row is judged by its decoded text,
// not by the encoding name, so a reading under a related code page still counts as right when the
// characters come out the same.
int print(const std::vector<Row>& rows) {
  std::cout << "| file | bytes | true encoding | uchardet | ICU ucsdet | Velmora reads | right |\n"
               "|---|---:|---|---|---|---|---|\n";
  int wrong = 0;
  for (const Row& r : rows) {
    const velmora::subtitle::DecodedText got = velmora::subtitle::decode_bytes(r.bytes);
    const bool right = got.text == r.expected_text;
    wrong += right ? 0 : 1;
    std::string found = got.encoding.empty() ? "UTF-8, lossy" : got.encoding;
    if (got.dropped_bytes) found += ", " + std::to_string(got.dropped_bytes) + " bytes dropped";
    std::cout << "| " << r.file << " | " << r.bytes.size() << " | " << r.truth << " | "
              << uchardet_says(r.bytes) << " | " << icu_says(r.bytes) << " | " << found << " | "
              << (right ? "right" : "**wrong**") << " |\n";
  }
  // At most one error is counted per row, so this unsigned subtraction cannot wrap: 3 wrong of 10
  // rows prints "7 of 10 right".
  std::cout << "\n" << rows.size() - wrong << " of " << rows.size() << " right\n\n";
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: encoding_table SOURCE_DIR CORPUS_DIR\n";
    return 2;
  }
  const fs::path source = argv[1], corpus = argv[2];
  const fs::path samples = source / "testdata" / "encodings";

  // Maps a path relative to the corpus folder to the encoding of that file. Each entry in the list
  // is the path, a tab and the encoding; empty lines and lines starting with # are skipped.
  std::map<std::string, std::string> truth;
  std::ifstream list(samples / "corpus.txt");
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    truth[line.substr(0, tab)] = line.substr(tab + 1);
  }

  std::vector<Row> legacy, utf8;
  for (const auto& e : fs::recursive_directory_iterator(corpus)) {
    if (!e.is_regular_file() || e.path().filename() == "SOURCES.md") continue;
    Row r;
    // The generic form has forward slashes on every platform, so the path can match the keys read
    // from the list.
    r.file = fs::relative(e.path(), corpus).generic_string();
    r.bytes = bytes_of(e.path());
    const auto t = truth.find(r.file);
    // A file the list does not name is taken to be UTF-8 and goes to the group that is only
    // counted, not printed row by row.
    r.truth = t == truth.end() ? "UTF-8" : t->second;
    r.expected_text = velmora::subtitle::decode_bytes_as(r.bytes, r.truth).text;
    (t == truth.end() ? utf8 : legacy).push_back(std::move(r));
  }
  // Directory iteration has no defined order, so rows are sorted to keep the tables comparable
  // between runs.
  std::sort(legacy.begin(), legacy.end(), [](auto& a, auto& b) { return a.file < b.file; });

  std::vector<Row> made;
  for (const auto& e : fs::directory_iterator(samples)) {
    // NAME.ENCODING.srt beside its UTF-8 original NAME.srt.
    const std::string name = e.path().filename().string();
    // An original such as a.srt has a single dot, so both searches meet at the same place and it
    // is skipped. For a.GB18030.srt the dots are at 1 and 9, and the 7 characters between them
    // give GB18030.
    const auto first = name.find('.'), last = name.rfind('.');
    if (first == last || e.path().extension() != ".srt") continue;
    Row r;
    r.file = name;
    r.truth = name.substr(first + 1, last - first - 1);
    r.bytes = bytes_of(e.path());
    // Here the expected text comes from the UTF-8 original, so the encoding in the file name is
    // only shown in the table and plays no part in the verdict.
    r.expected_text =
        velmora::subtitle::decode_text(bytes_of(samples / (name.substr(0, first) + ".srt")));
    made.push_back(std::move(r));
  }
  std::sort(made.begin(), made.end(), [](auto& a, auto& b) { return a.file < b.file; });

  int wrong = 0;
  std::cout << "Corpus files that are not UTF-8:\n\n";
  wrong += print(legacy);
  int utf8_wrong = 0;
  for (const Row& r : utf8)
    utf8_wrong += velmora::subtitle::decode_text(r.bytes) == r.expected_text ? 0 : 1;
  std::cout << "The other " << utf8.size()
            << " corpus files are UTF-8: " << utf8.size() - utf8_wrong << " read as UTF-8.\n\n";
  wrong += utf8_wrong;
  std::cout << "Samples made with iconv (testdata/encodings):\n\n";
  wrong += print(made);
  // The count is reduced to 0 or 1 because an exit status cannot carry large numbers; 2 is kept
  // for wrong usage.
  return wrong ? 1 : 0;
}
