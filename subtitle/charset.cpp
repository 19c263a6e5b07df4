#include "subtitle/charset.h"

#include <uchardet.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>

#include "subtitle/unicode_text.h"

namespace velmora::subtitle {

namespace {

// The first mebibyte tells the encoding of a subtitle file as well as the
// whole would, and keeps detection cheap beside the decoding of a large file.
constexpr size_t kSampleSize = size_t{1} << 20;

std::string_view sample(std::string_view bytes) { return bytes.substr(0, kSampleSize); }

struct DetectorDeleter {
  void operator()(uchardet* d) const { uchardet_delete(d); }
};

// What the detector names by the strict standard, files name by the Windows
// code page that extends it: the extra letters (curly quotes, the euro sign,
// the Korean syllables outside KS X 1001) are in real files, and where the
// standard has C1 controls there the code page has letters. Web browsers read
// these labels the same way. Where the two differ in letters too (ISO-8859-2
// and windows-1250: ą ś ź), the code page is taken only when the file has
// bytes 0x80 to 0x9F, which the standard gives to controls no text holds.
struct Widening {
  std::string_view detected;
  std::string_view first;
  bool only_with_c1;
};
constexpr Widening kWidenings[] = {
    {"ISO-8859-1", "windows-1252", false},
    {"ISO-8859-9", "windows-1254", false},
    {"ISO-8859-11", "windows-874", false},
    {"TIS-620", "windows-874", false},
    {"UHC", "windows-949", false},
    {"EUC-KR", "windows-949", false},
    {"ISO-8859-8", "windows-1255", false},
    {"ISO-8859-15", "windows-1252", true},
    {"ISO-8859-2", "windows-1250", true},
    {"ISO-8859-4", "windows-1257", true},
    {"ISO-8859-13", "windows-1257", true},
    {"ISO-8859-7", "windows-1253", true},
    {"ISO-8859-6", "windows-1256", true},
    // Hong Kong files are Big5 with the HKSCS characters (咗 哋 嘅), which
    // plain Big5 cannot read; the rest of Big5 reads the same.
    {"BIG5", "Big5-HKSCS", false},
};

// The detector's spelling to the one users know and --encoding takes.
struct Spelling {
  std::string_view detected, name;
};
constexpr Spelling kSpellings[] = {
    {"WINDOWS-1250", "windows-1250"}, {"WINDOWS-1251", "windows-1251"},
    {"WINDOWS-1252", "windows-1252"}, {"WINDOWS-1253", "windows-1253"},
    {"WINDOWS-1255", "windows-1255"}, {"WINDOWS-1256", "windows-1256"},
    {"WINDOWS-1257", "windows-1257"}, {"WINDOWS-1258", "windows-1258"},
    {"SHIFT_JIS", "Shift_JIS"},
};

bool has_c1_bytes(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0x9F;
  });
}

// Mac and DOS code pages, which subtitle files are not written in: read
// with a detector's guess of one, Windows files came out garbled.
bool is_mac_or_dos(std::string_view name) {
  const std::string n = ascii_lower(name);
  return n.starts_with("mac") || n.starts_with("x-mac") || n.starts_with("ibm") ||
         n.starts_with("cp8") || n == "macintosh";
}

}  // namespace

std::vector<std::string> detected_encodings(std::string_view bytes) {
  const std::unique_ptr<uchardet, DetectorDeleter> detector(uchardet_new());
  if (!detector) return {};
  const std::string_view part = sample(bytes);
  if (uchardet_handle_data(detector.get(), part.data(), part.size()) != 0) return {};
  uchardet_data_end(detector.get());
  std::string name = uchardet_get_charset(detector.get());
  if (name.empty() || is_mac_or_dos(name)) return {};
  for (const Spelling& s : kSpellings)
    if (s.detected == name) name = s.name;

  std::vector<std::string> names;
  for (const Widening& w : kWidenings) {
    if (w.detected == name && (!w.only_with_c1 || has_c1_bytes(part))) names.emplace_back(w.first);
  }
  // "UHC" is the detector's own word for windows-949, not a name ICU knows.
  if (name != "UHC") names.push_back(name);
  return names;
}

namespace {

// The most frequent characters of running text, which a reading in the
// wrong encoding hits only by chance: Chinese in either script, Korean
// syllables. Written as text so that the lists can be read and checked.
constexpr std::string_view kFrequentHanzi =
    "的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发"
    "后作"
    "里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开但因"
    "只从想"
    "实日军者意无力它与长把机十民第公此已工使情明性知全三又关点正业外将两高间由问很最重并物手应战向"
    "头文体"
    "政美相见被利什二等产或新己制身果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提"
    "立及比"
    "员解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太量再感建务做"
    "接必场"
    "件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基眼书非则听白却界达光放强即像难且"
    "权思王"
    "象完设式色路记南品住告类求据程北边死张该交规万取拉格望觉术领共确传师观清今切院让识候带导争运笑"
    "飞风步"
    "改收根干造言联持组每济车亲极林服快办议往元英士证近失转夫令准布始怎呢存未远叫台单影具罗字爱击流"
    "备兵连"
    "调深商算质团集百需价花党华城石级整府离况亚请技际约示复病息究线似官火断精满支视消越器容照须九增"
    "研写称"
    "企八功吗包片史委乎查轻易早曾除农找装广显吧阿李标谈吃图念六引历首医局突专费号尽另周较注语仅考落"
    "青随选"
    "列武红响虽推势参希古众构房半节土投某案黑维革划敌致陈律足态护七兴派孩验责营星够章音跟志底站严巴"
    "例防族"
    "供效续施留讲型料终答紧黄绝奇察母京段依批群项故按河米围江织害斗双境客纪采举杀攻父苏密低朝友诉止"
    "细愿千"
    "值仍男钱破网热助倒育属坐帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创假久错承印晚兰试股拿脑"
    "预谁益"
    "阳若哪微尼继送急血惊伤素药适波夜省初喜卫源食险待述陆习置居劳财环排福纳欢雷警获模充负云停木游龙"
    "树疑层"
    "冷洲冲射略范竟句室异激汉村哈策演简卡罪判担州静退既衣您宗积余痛检差富灵协角占配征修皮挥胜降阶审"
    "沉坚善"
    "妈刘读啊超免压银买皇养伊怀执副乱抗犯追帮宣佛岁航优怪香著田铁控税左右份穿艺背阵草脚概恶块顿敢守"
    "酒岛托"
    "央户烈洋哥索胡款靠评版宝座释景顾弟登货互付伯慢欧换闻危忙核暗姐介坏讨丽良序升监临亮露永呼味野架"
    "域沙掉"
    "括舰鱼杂误汤拍舞灯损鼓呀伟茶浪籍谢晚别谢吗呢吧嗎們這個來說為時會對過發後裡麼經種當樣現動點還進"
    "從實軍"
    "與長機業關間問無開頭體們見應戰變總數報結電氣處義認條題爾別學國們給話內門幾員親極辦議遠單愛擊備"
    "連調錢"
    "網熱職樂聽覺講讓識帶導爭運飛風歲記邊張該規萬觀師書視藥險醫謝嗎嘅咗佢哋唔係喺乜嘢冇啲咁";
constexpr std::string_view kFrequentHangul =
    "이다는의에가고하지을를서한로기사리어대수니아나요게자도시으인그있것해들정전일보만면부상주우제라"
    "구성"
    "내거소오스화히말없원비여우안장국회방분중모재생세무계경관결미예신실공마저러금음알까때네야겠었았"
    "했";

std::vector<char32_t> sorted_code_points(std::string_view utf8) {
  std::u32string cps = to_u32(utf8);
  std::vector<char32_t> v(cps.begin(), cps.end());
  std::sort(v.begin(), v.end());
  return v;
}

bool frequent(char32_t c) {
  static const std::vector<char32_t> han = sorted_code_points(kFrequentHanzi);
  static const std::vector<char32_t> hangul = sorted_code_points(kFrequentHangul);
  const auto& set = c >= 0xAC00 && c <= 0xD7A3 ? hangul : han;
  return std::binary_search(set.begin(), set.end(), c);
}

// Points of one character beyond ASCII in a text of letters, by itself and
// by its neighbours (0 where there is none).
double char_points(char32_t prev, char32_t c, char32_t next, size_t word_length,
                   bool word_all_beyond_ascii) {
  const auto ch = static_cast<UChar32>(c);
  const int8_t type = u_charType(ch);
  const auto letter = [](char32_t x) { return x != 0 && u_isalpha(static_cast<UChar32>(x)); };
  const auto script = [](char32_t x) {
    UErrorCode err = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(x), &err);
  };
  switch (type) {
    case U_CONTROL_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
      return -2;
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
      // Thai vowels and tones, Hebrew points, Vietnamese tones in
      // windows-1258: always after a letter (or a mark after one).
      return letter(prev) || (prev != 0 && u_getCombiningClass(static_cast<UChar32>(prev)) != 0) ||
                     u_charType(static_cast<UChar32>(prev)) == U_NON_SPACING_MARK
                 ? 1
                 : -1;
    default:
      break;
  }
  if (c == 0xFFFD) return -2;
  if (u_isalpha(ch)) {
    const UScriptCode own = script(c);
    for (const char32_t n : {prev, next}) {
      if (!letter(n)) continue;
      const UScriptCode other = script(n);
      if (other != own && other != USCRIPT_COMMON && other != USCRIPT_INHERITED &&
          own != USCRIPT_COMMON && own != USCRIPT_INHERITED)
        return -1;
    }
    // A capital after a small letter inside a word: the case pattern of a
    // Cyrillic text read in the other Cyrillic code page.
    if (u_isUUppercase(ch) && letter(prev) && u_isULowercase(static_cast<UChar32>(prev))) return -1;
    // Latin words of three letters and more with no ASCII letter: Cyrillic,
    // Greek or Korean read in a Latin code page ("Ïðèâåò").
    if (own == USCRIPT_LATIN && word_all_beyond_ascii && word_length >= 3) return -1;
    // Letters glued to figures are symbols of another code page ("Ł5,000"
    // for "£5,000"); the ordinal indicators are the exception.
    const auto digit = [](char32_t x) { return x >= '0' && x <= '9'; };
    if ((digit(prev) || digit(next)) && c != 0xAA && c != 0xBA) return -1;
    if (own == USCRIPT_HAN || own == USCRIPT_HANGUL) return frequent(c) ? 2 : 1;
    return 1;
  }
  const bool letter_before = letter(prev), letter_after = letter(next);
  switch (type) {
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
    case U_OTHER_NUMBER:
      // ± ¶ ³ ¤ ╓ beside letters are letters of another code page.
      return letter_before || letter_after ? -1 : 0;
    case U_SPACE_SEPARATOR:
    case U_DECIMAL_DIGIT_NUMBER:
      return 0;
    default:
      // ¶ § ¡ ¿ never end a word: they are letters of another code page.
      if (letter_before && (c == 0xB6 || c == 0xA7 || c == 0xA1 || c == 0xBF)) return -1;
      // Between two letters only the apostrophe, hyphens and dashes
      // ("late—come on") and the middle dot.
      if (letter_before && letter_after && c != 0x2019 && c != 0x2010 && c != 0x2011 &&
          c != 0x2013 && c != 0x2014 && c != 0x00B7)
        return -1;
      return 1;
  }
}

// The letters beyond ASCII of the languages written in Latin single-byte
// code pages, in small letters. A text uses the letters of one language; a
// reading in the wrong code page mixes several (French read as
// windows-1250: é beside č and ŕ).
constexpr std::string_view kAlphabets[] = {
    "àâæçéèêëîïôœùûüÿ",   // French
    "äöüß",               // German
    "áéíñóúü",            // Spanish
    "áâãàçéêíóôõú",       // Portuguese
    "àèéìíîòóùú",         // Italian
    "àçèéíïòóúü",         // Catalan
    "åäöæøéüáíóúýðþ",     // Nordic languages, Icelandic
    "ąćęłńóśźż",          // Polish
    "áčďéěíňóřšťúůýž",    // Czech
    "áäčďéíĺľňóôŕšťúýž",  // Slovak
    "áéíóöőúüű",          // Hungarian
    "ăâîșțşţ",            // Romanian
    "čćđšž",              // Croatian, Slovene, Bosnian
    "âçğıîöşü",           // Turkish
    "ąčęėįšųūž",          // Lithuanian
    "āčēģīķļņšūž",        // Latvian
    "äöõüšž",             // Estonian
    "ëç",                 // Albanian
};

// Points taken from a reading for its Latin letters beyond ASCII that no
// single alphabet holds together with the rest.
double mixed_alphabet_points(const std::u32string& cps) {
  static const std::vector<std::vector<char32_t>> alphabets = [] {
    std::vector<std::vector<char32_t>> all;
    for (std::string_view a : kAlphabets) all.push_back(sorted_code_points(a));
    return all;
  }();
  std::vector<char32_t> letters;
  for (const char32_t c : cps) {
    if (c < 0x80 || !u_isalpha(static_cast<UChar32>(c))) continue;
    UErrorCode err = U_ZERO_ERROR;
    if (uscript_getScript(static_cast<UChar32>(c), &err) != USCRIPT_LATIN) continue;
    letters.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
  }
  // Counted once per letter: a name or a word repeated throughout a file
  // weighs no more than once.
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  if (letters.empty()) return 0;
  size_t best = 0;
  for (const auto& alphabet : alphabets) {
    const size_t held =
        static_cast<size_t>(std::count_if(letters.begin(), letters.end(), [&](char32_t c) {
          return std::binary_search(alphabet.begin(), alphabet.end(), c);
        }));
    best = std::max(best, held);
  }
  return -1.5 * static_cast<double>(letters.size() - best);
}

// Points of a reading by its characters (code page and unknown encodings).
double text_points(std::string_view text) {
  const std::u32string cps = to_u32(text);
  double points = mixed_alphabet_points(cps);
  size_t word_start = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (!u_isalpha(static_cast<UChar32>(c)) &&
        u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK)
      word_start = i + 1;
    if (c < 0x80) continue;
    size_t word_end = i;
    while (word_end < cps.size() &&
           (u_isalpha(static_cast<UChar32>(cps[word_end])) ||
            u_charType(static_cast<UChar32>(cps[word_end])) == U_NON_SPACING_MARK))
      ++word_end;
    bool beyond = true;
    for (size_t k = word_start; k < word_end && beyond; ++k) beyond = cps[k] >= 0x80;
    points += char_points(i > 0 ? cps[i - 1] : 0, c, i + 1 < cps.size() ? cps[i + 1] : 0,
                          word_end - word_start, beyond);
  }
  return points;
}

// How common the character of a pair of bytes is, by where the encoding
// puts it: its rows of punctuation and of frequent characters against its
// rare characters and extensions. In points for the two bytes.
enum class Rows { Gb, Big5, ShiftJis, EucJp, Korean };

double pair_points(Rows rows, unsigned lead, unsigned trail) {
  const bool high_trail = trail >= 0xA1 && trail <= 0xFE;
  switch (rows) {
    case Rows::Gb:
      // Rows A1 to A3: punctuation and full-width forms; B0 to D7: the 3,755
      // level-1 hanzi, which make up nearly all of running Chinese text.
      if (high_trail && ((lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xD7)))
        return 1.5;
      if (high_trail && lead >= 0xD8 && lead <= 0xF7) return 0;
      return -2;
    case Rows::Big5: {
      const unsigned code = lead << 8 | trail;
      if ((code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E)) return 1.5;
      if (code >= 0xC940 && code <= 0xF9D5) return 0;
      if (lead >= 0x87 && lead <= 0xA0) return 0;  // HKSCS
      if (code >= 0xC6A1 && code <= 0xC8FE) return 0;
      return -2;
    }
    case Rows::ShiftJis: {
      const unsigned code = lead << 8 | trail;
      if (lead == 0x81) return 1.5;
      if (code >= 0x829F && code <= 0x82F1) return 3;  // hiragana
      if (code >= 0x8340 && code <= 0x8396) return 3;  // katakana
      if (lead == 0x82) return 1;
      if (code >= 0x889F && code <= 0x9872) return 1.5;
      if (code >= 0x989F && code <= 0xEAA4) return 0;
      return -2;
    }
    case Rows::EucJp:
      if (!high_trail) return -2;
      if (lead == 0xA4 || lead == 0xA5) return 3;
      if (lead == 0xA1) return 1.5;
      if (lead >= 0xA2 && lead <= 0xA3) return 1;
      if (lead >= 0xB0 && lead <= 0xCF) return 1.5;
      if (lead >= 0xD0 && lead <= 0xF4) return 0;
      return -2;
    case Rows::Korean:
      if (high_trail && lead >= 0xB0 && lead <= 0xC8) return 1.5;
      if (high_trail && lead == 0xA1) return 1.5;
      if (high_trail && lead >= 0xCA && lead <= 0xFD) return 0;  // hanja
      if (lead >= 0x81 && lead <= 0xC6) return -0.5;  // the rare syllables of windows-949
      return -2;
  }
  return 0;
}

std::optional<Rows> rows_of(std::string_view encoding) {
  const std::string e = ascii_lower(encoding);
  if (e == "gb18030" || e == "gbk" || e == "gb2312") return Rows::Gb;
  if (e.starts_with("big5")) return Rows::Big5;
  if (e == "shift_jis") return Rows::ShiftJis;
  if (e == "euc-jp") return Rows::EucJp;
  if (e == "windows-949" || e == "euc-kr") return Rows::Korean;
  return std::nullopt;
}

}  // namespace

double reading_score(std::string_view bytes, std::string_view text, std::string_view encoding) {
  const std::optional<Rows> rows = rows_of(encoding);
  if (!rows) return text_points(text);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  double points = 0;
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    if (*rows == Rows::Gb && i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
      points -= 1;  // four-byte form: characters beyond GBK, rare but real
      i += 4;
      continue;
    }
    if (*rows == Rows::ShiftJis && p[i] >= 0xA1 && p[i] <= 0xDF) {
      points -= 1;  // half-width katakana, gone from text since the 1990s
      ++i;
      continue;
    }
    if (*rows == Rows::EucJp && p[i] == 0x8F) {
      points -= 3;
      i += 3;
      continue;
    }
    const auto ascii_letter = [](unsigned char b) {
      return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    };
    if (i + 1 >= n) {
      points -= 1;
    } else if (ascii_letter(p[i + 1]) &&
               ((i > 0 && ascii_letter(p[i - 1])) || (i + 2 < n && ascii_letter(p[i + 2])))) {
      // A character whose second byte is a Latin letter, inside a Latin
      // word: "I’ve" in windows-1252 read as Shift-JIS or Big5.
      points -= 2;
    } else {
      points += pair_points(*rows, p[i], p[i + 1]);
    }
    i += 2;
  }
  // The frequent characters: for Japanese its kana counted above.
  if (*rows != Rows::ShiftJis && *rows != Rows::EucJp) {
    for (const char32_t c : to_u32(text))
      if (c >= 0x3000 && frequent(c)) points += 1.5;
  }
  return points;
}

bool gb18030_looks_chinese(std::string_view bytes) {
  const std::string_view part = sample(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(part.data());
  const size_t n = part.size();
  size_t common = 0, all = 0;
  for (size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    ++all;
    if (i + 1 < n && p[i + 1] >= 0x30 && p[i + 1] <= 0x39) {
      i += 4;  // four-byte form: characters beyond GBK, never common
      continue;
    }
    if (i + 1 < n && pair_points(Rows::Gb, p[i], p[i + 1]) > 0) ++common;
    i += 2;
  }
  // Chinese subtitle lines measure 70 % and more even when short; Big5,
  // Shift-JIS and Latin code pages read as GB18030 stay well under 60 %.
  return all == 0 || common * 10 >= all * 6;
}

std::optional<std::string> canonical_encoding(std::string_view name) {
  const std::string text(name);
  // ICU opens its default converter for an empty name.
  if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(text.c_str(), &err);
  if (U_FAILURE(err)) return std::nullopt;
  std::optional<std::string> result(ucnv_getName(c, &err));
  ucnv_close(c);
  if (U_FAILURE(err)) result.reset();
  return result;
}

}  // namespace velmora::subtitle
