// Outside text as a report line shows it: which bytes are written "%XX" and which
// stay as they are.
#include "validation/reporttext.h"

#include <gtest/gtest.h>

#include <string>

#include "reportrule.h"

namespace {

using kel4::ShownInReport;

TEST(ShownInReportTest, ControlsBidiControlsAndIllFormedBytesAreEscapedByteByByte) {
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      // Printable ASCII, from the first to the last, and the escape's own sign.
      {"", ""},
      {" Pump ~", " Pump ~"},
      {"100% %1B", "100% %1B"},
      // The C0 controls and DEL.
      {std::string("a\0b", 3), "a%00b"},
      {"\x1b[2J\x1b]0;pwned\x07", "%1B[2J%1B]0;pwned%07"},
      {"\t\n\r\x1f\x7f", "%09%0A%0D%1F%7F"},
      // The C1 controls, U+0080 to U+009F, as two bytes each; U+00A0 on is text.
      {"\xC2\x80|\xC2\x85|\xC2\x9B|\xC2\x9F", "%C2%80|%C2%85|%C2%9B|%C2%9F"},
      {"\xC2\xA0\xC2\xA9\xC3\xA9", "\xC2\xA0\xC2\xA9\xC3\xA9"},
      // The bidi embeddings and overrides, U+202A to U+202E, and the isolates, U+2066
      // to U+2069; their neighbours are text.
      {"evil\xE2\x80\xAElek.txt", "evil%E2%80%AElek.txt"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "%E2%80%AA%E2%80%AB%E2%80%AC%E2%80%AD"},
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "%E2%81%A6%E2%81%A7%E2%81%A8%E2%81%A9"},
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      // Bytes that start no sequence, or a sequence cut short: each on its own.
      {"x%9B2J.kel", "x%9B2J.kel"},
      {"x\x9B" "2J.kel", "x%9B2J.kel"},
      {"\x80\xBF\xFE\xFF", "%80%BF%FE%FF"},
      {"\xC3", "%C3"},
      {"\xC3(", "%C3("},
      {"\xE2\x80", "%E2%80"},
      {"\xE2\x80" "A", "%E2%80A"},
      {"\xF0\x9F\x9A", "%F0%9F%9A"},
      {"\xC3\xC3\xA9", "%C3\xC3\xA9"},
      // Overlong forms: shorter ones exist for each.
      {"\xC0\x80\xC1\xBF", "%C0%80%C1%BF"},
      {"\xE0\x80\xAF\xE0\x9F\xBF", "%E0%80%AF%E0%9F%BF"},
      {"\xF0\x8F\xBF\xBF", "%F0%8F%BF%BF"},
      // Surrogates, and code points above U+10FFFF.
      {"\xED\xA0\x80\xED\xBF\xBF", "%ED%A0%80%ED%BF%BF"},
      {"\xF4\x90\x80\x80", "%F4%90%80%80"},
      {"\xF5\x80\x80\x80", "%F5%80%80%80"},
      // The well-formed neighbours of each of those read as they are: U+0800, U+D7FF,
      // U+E000, U+10000, U+10FFFF.
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      // Ordinary names.
      {"Pumpe Gr\xC3\xB6\xC3\x9F" "e \xE6\xB3\xB5 \xF0\x9F\x9A\xB0",
       "Pumpe Gr\xC3\xB6\xC3\x9F" "e \xE6\xB3\xB5 \xF0\x9F\x9A\xB0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownInReport(c.text), c.shown) << ::testing::PrintToString(c.text);
  }
}

// Every string of one or two bytes, every one of three that starts with a lead byte
// of three or four, and sequences of four around the limits of their lead bytes, are
// shown as the rule, written apart, shows them.
TEST(ShownInReportTest, EveryShortSequenceIsShownAsTheRuleSays) {
  std::string text;
  const auto expect = [&] {
    ASSERT_EQ(ShownInReport(text), testsupport::ShownByTheRule(text))
        << ::testing::PrintToString(text);
  };
  for (int first = 0; first < 256; ++first) {
    text.assign(1, static_cast<char>(first));
    expect();
    for (int second = 0; second < 256; ++second) {
      text.assign({static_cast<char>(first), static_cast<char>(second)});
      expect();
      if (first < 0xE0) continue;
      for (int third = 0; third < 256; ++third) {
        text.assign({static_cast<char>(first), static_cast<char>(second), static_cast<char>(third)});
        expect();
        if (first < 0xF0 || (third != 0x80 && third != 0xBF)) continue;
        for (const int fourth : {0x41, 0x80, 0xBF, 0xC0}) {
          text.resize(3);
          text += static_cast<char>(fourth);
          expect();
        }
      }
    }
  }
}

}  // namespace
