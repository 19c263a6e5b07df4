#include "subtitle/srt_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::subtitle {
namespace {

TEST(SrtTags, Translation) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"<i>Hello</i>", "{\\i1}Hello{\\i0}"},
      {"<B>b</B> <U>u</u> <S>s</s>", "{\\b1}b{\\b0} {\\u1}u{\\u0} {\\s1}s{\\s0}"},
      // Mis-nested toggles still switch each one off.
      {"<b><i>x</b></i>", "{\\b1}{\\i1}x{\\b0}{\\i0}"},
      // An inner close keeps the outer one in force.
      {"<i>a<i>b</i>c</i>d", "{\\i1}a{\\i1}bc{\\i0}d"},
      {"a</i>b", "a{\\i0}b"},
      {"a<br>b<BR/>c<br />d", "a\\Nb\\Nc\\Nd"},
      {"<font color=\"#FF8000\">x</font>", "{\\c&H0080FF&}x{\\c}"},
      {"<font color='ff8000'>x</font>", "{\\c&H0080FF&}x{\\c}"},
      {"<FONT COLOR=Red>x</FONT>", "{\\c&H0000FF&}x{\\c}"},
      {"<font color = aqua >x</font>", "{\\c&HFFFF00&}x{\\c}"},
      {"<font face=\"Times New Roman\" size=20>x</font>",
       "{\\fnTimes New Roman}{\\fs20}x{\\fn}{\\fs}"},
      // Nested fonts unwind to what the outer one set.
      {"<font color=red>a<font color=blue size='20'>b</font>c</font>d",
       "{\\c&H0000FF&}a{\\c&HFF0000&}{\\fs20}b{\\c&H0000FF&}{\\fs}c{\\c}d"},
      {"<font color=red>a<font face=Arial>b</font>c</font>",
       "{\\c&H0000FF&}a{\\fnArial}b{\\fn}c{\\c}"},
      // Values we cannot express change nothing; the tag still goes.
      {"<font color=brown size=24>x</font>", "{\\fs24}x{\\fs}"},
      {"<font color=#FFF face='a}b' size=big>x</font>", "x"},
      {"<font>x</font></font>", "x"},
      // Not tags of ours: left as text.
      {"I <3 you", "I <3 you"},
      {"<c.yellow>x</c>", "<c.yellow>x</c>"},
      {"<ggg>x</ggg> <fontx>y", "<ggg>x</ggg> <fontx>y"},
      {"a < b > c <i", "a < b > c <i"},
      {"<font color=\"red>x", "<font color=\"red>x"},
      {"< i>x</ i>", "< i>x</ i>"},
      // The author's own override blocks stay as they are.
      {"{\\an8}<i>x</i>", "{\\an8}{\\i1}x{\\i0}"},
      {"{<i>}x", "{<i>}x"},
      {"{ <i>x", "{ {\\i1}x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(srt_tags_to_ass(c.in), c.out);
  }
}

TEST(SrtTags, CharacterReferences) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&quot;a&quot; &apos;b&apos; 1 &lt; 2 &gt; 0", "\"a\" 'b' 1 < 2 > 0"},
      // Decoded after the tags: what the author escaped never becomes one.
      {"&lt;i&gt;x&lt;/i&gt; <i>y</i>", "<i>x</i> {\\i1}y{\\i0}"},
      {"&amp;amp; &amp;lt;", "&amp; &lt;"},
      {"a&nbsp;b&#160;c&#xA0;", "a\\hb\\hc\\h"},
      {"caf&#233; &#x4E2D;&#X6587; &#128512; &#0065;", "café 中文 😀 A"},
      // Numbers 128 to 159 are windows-1252, as HTML reads them.
      {"It&#146;s &#150; &#x80;", "It’s – €"},
      {"<font face=\"Tom &amp; Jerry\">x</font>", "{\\fnTom & Jerry}x{\\fn}"},
      // Unknown or malformed: as written.
      {"&eacute; &AMP; &amp &#; &#x; &#12a; &#x4G; & ; AT&T; &",
       "&eacute; &AMP; &amp &#; &#x; &#12a; &#x4G; & ; AT&T; &"},
      // Override tags, ends of the Dialogue line, no characters at all, and
      // characters that show nothing: as written.
      {"&#123;\\b1&#125; &#92;N &#x7B;&#x7d;", "&#123;\\b1&#125; &#92;N &#x7B;&#x7d;"},
      {"&#10;&#13;&#x85;&#x2028;&#x2029;", "&#10;&#13;…&#x2028;&#x2029;"},
      {"&#0;&#9;&#x1F;&#127;&#x81;&#x9D;", "&#0;&#9;&#x1F;&#127;&#x81;&#x9D;"},
      {"&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;&#xFFFE;&#xFDD0;&#x10FFFF;",
       "&#xD800;&#xDFFF;&#x110000;&#99999999999999999999;&#xFFFE;&#xFDD0;&#x10FFFF;"},
      {"&#x10FFFD;", "\U0010FFFD"},
      // After a backslash it would make an escape: "\N" is a line break.
      {"\\&#78; \\&nbsp;", "\\&#78; \\&nbsp;"},
      // Inside override blocks "&" belongs to ASS ("&H0000FF&").
      {"{\\c&H0000FF&}&amp;{&amp;}", "{\\c&H0000FF&}&{&amp;}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(srt_tags_to_ass(c.in), c.out);
  }
}

// One translator for many texts: nothing stays open from one to the next.
TEST(SrtTags, ATranslatorStartsEveryTextAfresh) {
  SrtTagTranslator tags;
  std::string out;
  tags.append("<i>open", out);
  out += '|';
  tags.append("plain</i>", out);
  EXPECT_EQ(srt_tags_to_ass("<i>open") + "|" + srt_tags_to_ass("plain</i>"), out);
}

}  // namespace
}  // namespace velmora::subtitle
