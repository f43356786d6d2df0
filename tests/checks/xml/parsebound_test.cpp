// The bound of a parse: what it makes of entities and defaults counts against what it
// reads, so that valid files of any shape pass and expansions fail at once.
#include "checks/xml/parsebound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "checks/xml/projecturis.h"
#include "checks/xml/xmlplatformguard.h"
#include "checks/xml/xmlvalidation.h"
#include "generatedxml.h"
#include "hostmemory.h"
#include "temporaryfolder.h"
#include "testsupport.h"
#include "xmltestsupport.h"

namespace {

using kel4::XMLPlatformGuard;
using testsupport::NestedEntities;
using testsupport::Repeated;
using testsupport::TypedLines;
using Lines = std::vector<std::string>;

// A document <data> holding body, with internalSubset as its DTD.
std::string Document(const std::string& internalSubset, const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE data [\n" + internalSubset + "]>\n<data>\n" + body +
         "</data>\n";
}

// The attribute list of element e: count attributes with a short default.
std::string Defaults(int count) {
  std::string list = "<!ATTLIST e";
  for (int i = 0; i < count; ++i) list += " a" + std::to_string(i) + " CDATA \"v\"";
  return list + ">\n";
}

// count element declarations, each with an attribute list.
std::string Declarations(int count) {
  std::string declarations;
  for (int i = 0; i < count; ++i) {
    const std::string name = "x" + std::to_string(i);
    declarations += "<!ELEMENT " + name + " ANY>\n<!ATTLIST " + name + " y CDATA \"z\">\n";
  }
  return declarations;
}

// The line number of a parse-error line, or 0.
unsigned long LineNumberOf(const std::string& line) {
  const std::size_t at = line.find(", line ");
  return at == std::string::npos ? 0 : std::strtoul(line.c_str() + at + 7, nullptr, 10);
}

const char kBoundLine[] = " : out of memory: a parse of a file of ";

class ParseBoundTest : public testsupport::ReportTest {};

// Valid files of unusual shapes pass every parse; expansions, in one large piece or
// spread over many small ones, fail at once: with the bound's one line, and on an
// early line of the file, so that the rest of it is never worked through.
TEST_F(ParseBoundTest, ValidFilesOfAnyShapePassAndExpansionsFailAtOnce) {
  const testsupport::TemporaryFolder folder;
  folder.Write("entity.txt", Repeated("x", 10000));
  folder.Write("word.txt", "pump");
  const std::string object =
      "<value id=\"{7a000001-0000-4000-8000-000000000001}\" name=\"P-101\" "
      "uri=\"kel:/plant/p-101\"/>\n";
  const struct {
    const char* what;
    std::string text;
    bool asURL;                  // the file is named by a file: URL
    unsigned long refusedBefore;  // 0: the file passes; else the line it fails before
  } cases[] = {
      {"a plain file of 4 MB named by a file: URL", Document("", Repeated(object, 40000)), true, 0},
      {"a default on each of 100,000 elements", Document(Defaults(1), Repeated("<e/>\n", 100000)),
       false, 0},
      {"ten defaults on each of 30,000 elements",
       Document(Defaults(10), Repeated("<e/>\n", 30000)), false, 0},
      {"a DTD of 20,000 declarations",
       Document(Declarations(10000), "<x0/>\n"), false, 0},
      {"a short entity beside the file used 10,000 times",
       Document("<!ENTITY w SYSTEM \"word.txt\">\n", Repeated("<e>&w;</e>\n", 10000)), false, 0},
      {"fifty defaults on each of 100,000 elements",
       Document(Defaults(50), Repeated("<e/>\n", 100000)), false, 10000},
      {"a default of 4,000,000 characters, made of entities, on each of 50,000 elements",
       Document(NestedEntities(Repeated("x", 4000), 3) + "<!ATTLIST e a CDATA \"&a3;\">\n",
                Repeated("<e/>\n", 50000)),
       false, 100},
      {"an entity of 2,000 characters used 40,000 times",
       Document("<!ENTITY t \"" + Repeated("x", 2000) + "\">\n", Repeated("<e>&t;</e>\n", 40000)),
       false, 10000},
      {"an entity of 10,000 bytes beside the file used 40,000 times",
       Document("<!ENTITY t SYSTEM \"entity.txt\">\n", Repeated("<e>&t;</e>\n", 40000)), false,
       2000},
      {"entities of no text nested 10^7 times in a default",
       Document(NestedEntities("", 7) + "<!ATTLIST data a CDATA \"&a7;\">\n", "<e/>\n"), false,
       20},
  };
  const XMLPlatformGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("data.xml", c.text);
    const std::string named = c.asURL ? "file://" + path : path;
    auto expectOutcome = [&](bool valid, const char* parse) {
      SCOPED_TRACE(parse);
      const Lines lines = TypedLines(Messages());
      if (c.refusedBefore == 0) {
        EXPECT_TRUE(valid);
        EXPECT_EQ(lines, Lines{});
        return;
      }
      EXPECT_FALSE(valid);
      ASSERT_EQ(lines.size(), 1u) << Report();
      EXPECT_EQ(lines[0].rfind("File " + named + ", line ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(kBoundLine), std::string::npos) << lines[0];
      EXPECT_LT(LineNumberOf(lines[0]), c.refusedBefore) << lines[0];
    };
    log_.Clear();
    expectOutcome(kel4::ValidateXMLSyntax(guard, named.c_str()), "syntax");
    log_.Clear();
    kel4::CVector<std::string> uris;
    kel4::ListProjectURIs(guard, named.c_str(), &uris);
    expectOutcome(TypedLines(Messages()).empty(), "listing");
  }
}

// The schema a host gives is loaded before the parse and does not count against the
// file: a large one takes nothing from the file's bound, and gives it nothing either.
TEST_F(ParseBoundTest, TheHostsSchemaIsNotCountedAgainstTheFile) {
  const testsupport::TemporaryFolder folder;
  std::string schema =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
      "  <xs:element name=\"data\">\n    <xs:complexType>\n      <xs:sequence>\n"
      "        <xs:element ref=\"e\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>\n"
      "      </xs:sequence>\n    </xs:complexType>\n  </xs:element>\n"
      "  <xs:element name=\"e\">\n    <xs:complexType>\n"
      "      <xs:attribute name=\"a\" type=\"xs:string\"/>\n    </xs:complexType>\n"
      "  </xs:element>\n";
  for (int i = 0; i < 5000; ++i) {
    schema += "  <xs:element name=\"unused" + std::to_string(i) +
              "\"><xs:complexType><xs:sequence><xs:element name=\"x\" type=\"xs:string\" "
              "maxOccurs=\"4\"/></xs:sequence><xs:attribute name=\"y\" type=\"xs:int\" "
              "default=\"1\"/></xs:complexType></xs:element>\n";
  }
  schema += "</xs:schema>\n";
  const std::string xsd = folder.Write("large.xsd", schema);
  ASSERT_GT(schema.size(), 1000000u);
  const std::string valid = folder.Write(
      "valid.xml", "<?xml version=\"1.0\"?>\n<data>\n" + Repeated("<e a=\"pump\"/>\n", 1000) +
                       "</data>\n");
  const std::string expansion = folder.Write(
      "expansion.xml",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE data [\n<!ENTITY t \"" + Repeated("x", 2000) +
          "\">\n]>\n<data>\n" + Repeated("<e a=\"&t;\"/>\n", 10000) + "</data>\n");
  const XMLPlatformGuard guard;
  EXPECT_TRUE(kel4::ValidateXMLAgainstSchema(guard, xsd.c_str(), valid.c_str())) << Report();
  EXPECT_EQ(Report(), "");
  log_.Clear();
  EXPECT_FALSE(kel4::ValidateXMLAgainstSchema(guard, xsd.c_str(), expansion.c_str()));
  const Lines lines = TypedLines(Messages());
  ASSERT_EQ(lines.size(), 1u) << Report();
  EXPECT_NE(lines[0].find(kBoundLine), std::string::npos) << lines[0];
  EXPECT_LT(LineNumberOf(lines[0]), 5000u) << lines[0];
}

// Memory that the host's own manager runs out of is not blamed on the file: the line
// says the parse ran out of memory, and names no bound.
TEST_F(ParseBoundTest, AHostsMemoryRunningOutIsNotBlamedOnTheFile) {
  const testsupport::TemporaryFolder folder;
  const std::string path = folder.Write(
      "data.xml", "<?xml version=\"1.0\"?>\n<data>\n" + Repeated("<e a=\"pump\"/>\n", 200000) +
                      "</data>\n");
  testsupport::HostMemory memory(4 << 20);
  xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                        &memory);
  bool valid = true;
  {
    const XMLPlatformGuard guard;
    memory.bounded = true;
    valid = kel4::ValidateXMLSyntax(guard, path.c_str());
    memory.bounded = false;
  }
  xercesc::XMLPlatformUtils::Terminate();
  EXPECT_FALSE(valid);
  const Lines lines = TypedLines(Messages());
  ASSERT_EQ(lines.size(), 1u) << Report();
  EXPECT_EQ(lines[0].rfind("File " + path + ", line ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].find(" : ")), " : out of memory\n");
}

}  // namespace
