// The URI entries of a project file, and their percent-decoding.
#include "checks/xml/projecturis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/xml/xmlplatformguard.h"
#include "testsupport.h"
#include "xmltestsupport.h"

namespace {

using testsupport::TypedLines;
using testsupport::XmlData;
using Lines = std::vector<std::string>;

TEST(DecodeURITest, DecodesEachEscapeOnceAndLeavesEverythingElse) {
  struct Case {
    std::string encoded;
    std::string decoded;
  };
  const Case cases[] = {
      {"%41%4a%4A", "AJJ"},
      {"a%20b", "a b"},
      {"%4G", "%4G"},
      {"%G4", "%G4"},
      {"%%", "%%"},
      {"%%41", "%A"},
      {"100%", "100%"},
      {"ab%4", "ab%4"},
      {"%41%", "A%"},
      {"%414", "A4"},
      {"", ""},
      {"%", "%"},
      {"%4", "%4"},
      {"%2541", "%41"},
      {"%00", std::string(1, '\0')},
      {"x%00y", std::string("x\0y", 3)},
      {"%ff%FF", "\xff\xff"},
      {"+\xc3\xa9%7e", "+\xc3\xa9~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kel4::DecodeURI(c.encoded), c.decoded) << "input: " << c.encoded;
  }
}

TEST(DecodeURITest, LongInputsDecodeAlikeOnEitherSideOfTheStackBuffer) {
  for (std::size_t length : {1007u, 1008u, 1009u, 1010u, 5000u}) {
    const std::string filler(length - 3, 'x');
    EXPECT_EQ(kel4::DecodeURI(filler + "%41"), filler + "A") << "length " << length;
    EXPECT_EQ(kel4::DecodeURI("%41" + filler), "A" + filler) << "length " << length;
    // Escapes only, ending in up to two bytes that are never decoded.
    std::string encoded, decoded;
    for (std::size_t i = 0; i < length / 3; ++i) {
      encoded += "%7a";
      decoded += 'z';
    }
    encoded += std::string(length % 3, '%');
    decoded += std::string(length % 3, '%');
    EXPECT_EQ(kel4::DecodeURI(encoded), decoded) << "length " << length;
  }
}

class ListProjectURIsTest : public testsupport::ReportTest {};

TEST_F(ListProjectURIsTest, ListsEntriesInOrderAndStopsAtTheFirstItCannotRead) {
  struct Case {
    const char* file;
    Lines uris;
    std::size_t problems;  // parse-error lines
  };
  const Case cases[] = {
      // Names other than "uri" exactly are skipped; the child's own name is not read.
      {"project.xml", {"kel:/plant/a b", "AJJ+%41"}, 0},
      {"project-unindented.xml", {"first"}, 0},
      {"project-noname.xml", {"first"}, 0},
      {"project-elementvalue.xml", {"first"}, 0},
      // The document the parse produced is still walked.
      {"project-broken.xml", {"before!", "also"}, 1},
      {"warning.xml", {}, 1},
      {"missing.xml", {}, 1},
      // Entities nested in entities end the parse at the library's default limit.
      {"expansions.xml", {}, 1},
  };
  const kel4::XMLPlatformGuard guard;
  for (const Case& c : cases) {
    log_.Clear();
    kel4::CVector<std::string> uris;
    uris.PushBack("kept");
    kel4::ListProjectURIs(guard, XmlData(c.file).c_str(), &uris);
    Lines listed;
    for (std::size_t i = 0; i < uris.Size(); ++i) listed.push_back(uris[i]);
    Lines expected = c.uris;
    expected.insert(expected.begin(), "kept");
    EXPECT_EQ(listed, expected) << c.file;
    const Lines lines = TypedLines(Messages());
    EXPECT_EQ(lines.size(), c.problems) << c.file;
    // Every line names the file, also one the library could not open.
    for (const std::string& line : lines) {
      EXPECT_EQ(line.rfind("File " + XmlData(c.file) + ", line ", 0), 0u) << line;
    }
  }
}

}  // namespace
