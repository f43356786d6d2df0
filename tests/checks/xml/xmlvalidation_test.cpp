// Validation of one XML file: verdicts, parse-error lines, and the guard of the XML
// library.
#include "checks/xml/xmlvalidation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "checks/xml/limiteddomparser.h"
#include "checks/xml/parseerrorline.h"
#include "checks/xml/projecturis.h"
#include "checks/xml/xmlplatformguard.h"
#include "loopbacklistener.h"
#include "temporaryfolder.h"
#include "testsupport.h"
#include "validation/scopedlogerrorcounter.h"
#include "xmltestsupport.h"

namespace {

using kel4::XMLPlatformGuard;
using testsupport::TypedLines;
using testsupport::XmlData;
using Lines = std::vector<std::string>;

struct VerdictCase {
  const char* schema;  // null: syntax only
  const char* file;
  bool valid;
  Lines lines;  // "<file>" and "<schema>" stand for the paths of the file and the schema
};

std::string Replaced(std::string line, const std::string& marker, const std::string& path) {
  for (std::size_t at; (at = line.find(marker)) != std::string::npos;) {
    line.replace(at, marker.size(), path);
  }
  return line;
}

class XMLValidationTest : public testsupport::ReportTest {
 protected:
  // Runs every case under one guard, so each verdict must stand on its own whatever
  // the file before it gave.
  void ExpectVerdicts(const std::vector<VerdictCase>& cases) {
    const XMLPlatformGuard guard;
    ASSERT_TRUE(guard.Initialized());
    for (const VerdictCase& c : cases) {
      SCOPED_TRACE(std::string(c.schema ? c.schema : "(syntax)") + " / " + c.file);
      log_.Clear();
      const std::string path = XmlData(c.file);
      const std::string schema = c.schema == nullptr ? "" : XmlData(c.schema);
      const kel4::ScopedLogErrorCounter errors;
      const bool valid = c.schema == nullptr
                             ? kel4::ValidateXMLSyntax(guard, path.c_str())
                             : kel4::ValidateXMLAgainstSchema(guard, schema.c_str(), path.c_str());
      EXPECT_EQ(valid, c.valid);
      Lines expected;
      int errorLines = 0;
      for (const std::string& line : c.lines) {
        expected.push_back(Replaced(Replaced(line, "<file>", path), "<schema>", schema));
        errorLines += line.rfind("E: ", 0) == 0 ? 1 : 0;
      }
      EXPECT_EQ(TypedLines(Messages()), expected);
      EXPECT_EQ(errors.Errors(), errorLines) << "parse-error lines are not errors";
    }
  }
};

TEST_F(XMLValidationTest, ParseErrorLineIsUntypedAndWritesNullTextsAsEmpty) {
  struct Case {
    const char* file;
    std::uint64_t line;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/a.kel", 3, "bad thing", "File /data/a.kel, line 3 : bad thing\n"},
      {nullptr, 0, "no system id", "File , line 0 : no system id\n"},
      {"f.xml", std::numeric_limits<std::uint64_t>::max(), nullptr,
       "File f.xml, line 18446744073709551615 : \n"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    kel4::WriteParseErrorLine(c.file, c.line, c.message);
    EXPECT_EQ(TypedLines(Messages()), Lines{c.expected}) << c.expected;
  }
}

TEST_F(XMLValidationTest, SyntaxVerdictCountsEveryProblemWarningsIncluded) {
  ExpectVerdicts({
      {nullptr,
       "malformed.xml",
       false,
       {"File <file>, line 4 : input ended before all started tags were ended; last tag "
        "started is 'data'\n"}},
      {nullptr, "valid.xml", true, {}},
      {nullptr,
       "warning.xml",
       false,
       {"File <file>, line 4 : attribute 'size' has already been declared for element "
        "'data'\n"}},
      {nullptr, "schemainvalid.xml", true, {}},
      {nullptr, "selfnamed.xml", true, {}},
      {nullptr, "empty.xml", false, {"File <file>, line 1 : invalid document structure\n"}},
      // Namespaces are processed: a prefix must be declared.
      {nullptr,
       "undeclaredprefix.xml",
       false,
       {"File <file>, line 2 : prefix 'a' can not be resolved to namespace URI\n"}},
  });
}

TEST_F(XMLValidationTest, EntityExpansionStopsAtTheLibrarysDefaultLimit) {
  const std::string limit =
      "File <file>, line 10 : parser has encountered more than '50000' entity expansions in the "
      "document; this is the limit imposed by the application\n";
  ExpectVerdicts({
      {nullptr, "expansions.xml", false, {limit}},
      {"schema.xsd",
       "expansions.xml",
       false,
       {"File <file>, line 10 : no declaration found for element 'data'\n", limit}},
  });
}

// Entities expanded in an attribute's default escape the count of expansions; this
// file of 539 bytes would make a value of 10^9 characters. It fails at once, with the
// line of the bound it passed (parsebound.h): the memory that the library may take
// while it builds the default, after the two bytes read since the declaration before.
TEST_F(XMLValidationTest, AnExpansionInADefaultFailsAtOnce) {
  const std::string path = XmlData("attributedefault.xml");
  const std::string line = "File " + path + ", line 11 : out of memory: a parse of a file of 539 " +
                           "bytes may take " +
                           std::to_string(kel4::kFreeMemory + 2 * kel4::kMemoryPerByte) +
                           " bytes\n";
  ExpectVerdicts({
      {nullptr, "attributedefault.xml", false, {line}},
      {"schema.xsd", "attributedefault.xml", false, {line}},
  });
  const XMLPlatformGuard guard;
  log_.Clear();
  kel4::CVector<std::string> uris;
  kel4::ListProjectURIs(guard, path.c_str(), &uris);
  EXPECT_EQ(TypedLines(Messages()), Lines{line});
}

TEST_F(XMLValidationTest, SchemaVerdictNeedsTheGivenSchemaAndAValidFile) {
  ExpectVerdicts({
      {"schema.xsd", "valid.xml", true, {}},
      {"schema.xsd",
       "schemainvalid.xml",
       false,
       {"File <file>, line 4 : no declaration found for element 'pipe'\n",
        "File <file>, line 5 : element 'pipe' is not allowed for content model '(item+)'\n"}},
      {"schema.xsd", "valid.xml", true, {}},
      {"schema.xsd",
       "malformed.xml",
       false,
       {"File <file>, line 4 : input ended before all started tags were ended; last tag "
        "started is 'data'\n"}},
      {"schema.xsd", "selfnamed.xml", true, {}},
  });
}

// What selfnamed.xml gives when it is validated against no schema: it names one of
// its own, which is not followed.
Lines WithSelfnamedAlone(Lines lines, const std::string& file = "<file>") {
  const char* const alone[] = {
      ", line 3 : no declaration found for element 'data'\n",
      ", line 3 : attribute 'xmlns' is not declared for element 'data'\n",
      ", line 3 : attribute '{http://www.w3.org/2000/xmlns/}xsi' is not declared for element "
      "'data'\n",
      ", line 3 : attribute '{http://www.w3.org/2001/XMLSchema-instance}schemaLocation' is not "
      "declared for element 'data'\n",
      ", line 4 : no declaration found for element 'item'\n"};
  for (const char* line : alone) lines.push_back("File " + file + line);
  return lines;
}

// A schema that cannot be used fails the file, and one Error line says why, with the
// first problem of the schema. The file is then validated against no schema, also
// when it names one of its own.
TEST_F(XMLValidationTest, AnUnusableSchemaFailsTheFileAndSaysWhy) {
  const std::string unusable = "E: Schema <schema> could not be used: File ";
  ExpectVerdicts({
      {"missing.xsd",
       "selfnamed.xml",
       false,
       WithSelfnamedAlone(
           {unusable + "<schema>, line 0 : unable to open primary document entity '<schema>'\n"})},
      {"missing.xsd",
       "valid.xml",
       false,
       {unusable + "<schema>, line 0 : unable to open primary document entity '<schema>'\n",
        "File <file>, line 2 : no declaration found for element 'data'\n",
        "File <file>, line 2 : attribute 'xmlns' is not declared for element 'data'\n",
        "File <file>, line 3 : no declaration found for element 'item'\n",
        "File <file>, line 4 : no declaration found for element 'item'\n"}},
      {"notaschema.xsd",
       "selfnamed.xml",
       false,
       WithSelfnamedAlone({unusable +
                           "<schema>, line 2 : non-whitespace characters are not allowed in "
                           "schema declarations other than appinfo and documentation\n"})},
      {"malformed.xml",
       "selfnamed.xml",
       false,
       WithSelfnamedAlone({unusable +
                           "<schema>, line 3 : non-whitespace characters are not allowed in "
                           "schema declarations other than appinfo and documentation\n"})},
      // Without the line, nothing would say why this file failed.
      {"includesmissing.xsd",
       "valid.xml",
       false,
       {unusable + "<schema>, line 0 : unable to open primary document entity '" +
        XmlData("missing-included.xsd") + "'\n"}},
      {"schema.xsd", "valid.xml", true, {}},
  });
}

// Loading a schema alone tells the first problem that the line above would show,
// and writes nothing.
TEST_F(XMLValidationTest, LoadingASchemaTellsItsFirstProblem) {
  const struct {
    const char* schema;
    std::string problem;  // "" for a schema that can be used
  } cases[] = {
      {"schema.xsd", ""},
      {"missing.xsd",
       "File <schema>, line 0 : unable to open primary document entity '<schema>'"},
      {"notaschema.xsd",
       "File <schema>, line 2 : non-whitespace characters are not allowed in schema "
       "declarations other than appinfo and documentation"},
      {"includesmissing.xsd", "File <schema>, line 0 : unable to open primary document entity '" +
                                  XmlData("missing-included.xsd") + "'"},
  };
  const XMLPlatformGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema);
    const std::string path = XmlData(c.schema);
    std::string problem = "left over";
    EXPECT_EQ(kel4::LoadXMLSchema(guard, path.c_str(), &problem), c.problem.empty());
    EXPECT_EQ(problem, Replaced(c.problem, "<schema>", path));
  }
  EXPECT_TRUE(Messages().empty());
}

// The schema's path, the file of its first problem and the library's message are
// outside text: the unusable-schema line, and the problem that loading tells, show
// them as every line of the report shows such text.
TEST_F(XMLValidationTest, AnUnusableSchemasLineShowsItsTextsEscaped) {
  const testsupport::TemporaryFolder folder;
  const std::string raw = folder / "x\x1b[2J\n\xC2\x9B\xE2\x80\xAE/";
  const std::string shown = folder / "x%1B[2J%0A%C2%9B%E2%80%AE/";
  std::filesystem::create_directories(raw);
  std::filesystem::copy_file(XmlData("includesmissing.xsd"), raw + "includes.xsd");
  const std::string problem = "File " + shown + "includes.xsd, line 0 : unable to open primary " +
                              "document entity '" + shown + "missing-included.xsd'";
  const XMLPlatformGuard guard;
  EXPECT_FALSE(kel4::ValidateXMLAgainstSchema(guard, (raw + "includes.xsd").c_str(),
                                              XmlData("valid.xml").c_str()));
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(TypedLines(Messages())[0],
            "E: Schema " + shown + "includes.xsd could not be used: " + problem + "\n");
  std::string told;
  EXPECT_FALSE(kel4::LoadXMLSchema(guard, (raw + "includes.xsd").c_str(), &told));
  EXPECT_EQ(told, problem);
}

TEST_F(XMLValidationTest, AFileThatCannotBeOpenedIsNotValid) {
  ExpectVerdicts({
      {nullptr,
       "missing.xml",
       false,
       {"File <file>, line 0 : unable to open primary document entity '<file>'\n"}},
      {"schema.xsd",
       "missing.xml",
       false,
       {"File <file>, line 0 : unable to open primary document entity '<file>'\n"}},
  });
}

// A file is read by the bytes of its name, also a name that is not UTF-8, which the
// library cannot take as it is: the lines about such a file name it with its stray
// bytes shown as "%XX".
TEST_F(XMLValidationTest, AFileWhoseNameIsNotUTF8IsReadByItsOwnName) {
  const testsupport::TemporaryFolder folder;
  const std::string valid = folder.Write("types\xff.kel", "<?xml version=\"1.0\"?>\n<kel/>\n");
  const std::string invalid = folder.Write("bad\xff\xc3.kel", "<?xml version=\"1.0\"?>\n<kel>\n");
  const XMLPlatformGuard guard;
  EXPECT_TRUE(kel4::ValidateXMLSyntax(guard, valid.c_str())) << Report();
  kel4::ValidateXMLAgainstSchema(guard, XmlData("schema.xsd").c_str(), valid.c_str());
  EXPECT_EQ(Report().find("unable to open"), std::string::npos) << Report();
  log_.Clear();
  EXPECT_FALSE(kel4::ValidateXMLSyntax(guard, invalid.c_str()));
  EXPECT_EQ(TypedLines(Messages()),
            Lines{"File " + folder.Path() + "bad%FF%C3.kel, line 3 : input ended before all "
                  "started tags were ended; last tag started is 'kel'\n"});
}

// A file that opens but cannot be read (/proc/self/mem reads nothing at its start)
// fails with the library's line, and leaves nothing behind: no descriptor, and, under
// the leak checker, no memory.
TEST_F(XMLValidationTest, AFileThatCannotBeReadFailsAndLeavesNothingOpen) {
  const XMLPlatformGuard guard;
  const int descriptors = testsupport::OpenDescriptors();
  for (int i = 0; i < 3; ++i) {
    log_.Clear();
    EXPECT_FALSE(kel4::ValidateXMLSyntax(guard, "/proc/self/mem"));
    EXPECT_EQ(TypedLines(Messages()),
              Lines{"File /proc/self/mem, line 0 : unable to read data from file\n"});
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
}

// A directory, a device or a FIFO is no file to read: it fails as a file that cannot
// be opened fails, at once, also as a schema; a FIFO without a writer never blocks,
// and no refusal leaves a descriptor open.
TEST_F(XMLValidationTest, PathsThatAreNotRegularFilesAreNotOpened) {
  const testsupport::TemporaryFolder folder;
  const std::string fifo = folder.Fifo("data.xml");
  const XMLPlatformGuard guard;
  const int descriptors = testsupport::OpenDescriptors();
  for (const std::string& path : {folder.Path(), std::string("/dev/null"), fifo}) {
    SCOPED_TRACE(path);
    const std::string cannotOpen =
        "File " + path + ", line 0 : unable to open primary document entity '" + path + "'\n";
    log_.Clear();
    EXPECT_TRUE(testsupport::FinishesWithoutAWriter(fifo, [&] {
      EXPECT_FALSE(kel4::ValidateXMLSyntax(guard, path.c_str()));
      EXPECT_FALSE(
          kel4::ValidateXMLAgainstSchema(guard, XmlData("schema.xsd").c_str(), path.c_str()));
      EXPECT_FALSE(
          kel4::ValidateXMLAgainstSchema(guard, path.c_str(), XmlData("selfnamed.xml").c_str()));
    }));
    EXPECT_EQ(TypedLines(Messages()),
              WithSelfnamedAlone(
                  {cannotOpen, cannotOpen, "E: Schema " + path + " could not be used: " + cannotOpen},
                  XmlData("selfnamed.xml")));
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
}

// A DTD or an external entity that a file names is read when it is a local file,
// and never fetched over the network: the file fails at once with the library's line
// naming it. So under the three parses: syntax, schema and the URI listing.
TEST_F(XMLValidationTest, NothingAFileNamesIsFetchedOverTheNetwork) {
  testsupport::LoopbackListener listener;
  const std::string server = listener.Authority();
  const testsupport::TemporaryFolder folder;
  folder.Write("local.dtd", "<!ENTITY item '<item>pump</item>'>\n");
  folder.Write("local.txt", "<item>valve</item>");
  const std::string data = "<data xmlns=\"urn:kel:test\">&item;</data>\n";
  const struct {
    const char* what;
    std::string doctype;  // the file's second line
    std::string line;     // the line's line number and message; "" when the file is valid
  } cases[] = {
      {"a local DTD", "<!DOCTYPE data SYSTEM \"local.dtd\">", ""},
      {"a local entity", "<!DOCTYPE data [<!ENTITY item SYSTEM \"file://" + folder / "local.txt\">]>",
       ""},
      {"a DTD over http", "<!DOCTYPE data SYSTEM \"http://" + server + "/leak.dtd\">",
       "2 : unable to open DTD document 'http://" + server + "/leak.dtd'"},
      {"a DTD over ftp", "<!DOCTYPE data SYSTEM \"ftp://" + server + "/leak.dtd\">",
       "2 : unable to open DTD document 'ftp://" + server + "/leak.dtd'"},
      {"an entity over https",
       "<!DOCTYPE data [<!ENTITY item SYSTEM \"https://" + server + "/e.txt\">]>",
       "3 : unable to open external entity 'https://" + server + "/e.txt'"},
      {"an entity on another host",
       "<!DOCTYPE data [<!ENTITY item SYSTEM \"file://" + server + "/e.txt\">]>",
       "3 : unable to open external entity 'file://" + server + "/e.txt'"},
  };
  const XMLPlatformGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Write("data.xml", "<?xml version=\"1.0\"?>\n" + c.doctype + "\n" + data);
    const Lines lines = c.line.empty() ? Lines{} : Lines{"File " + path + ", line " + c.line + "\n"};
    log_.Clear();
    EXPECT_EQ(kel4::ValidateXMLSyntax(guard, path.c_str()), c.line.empty());
    EXPECT_EQ(TypedLines(Messages()), lines) << "syntax";
    log_.Clear();
    kel4::ValidateXMLAgainstSchema(guard, XmlData("schema.xsd").c_str(), path.c_str());
    EXPECT_EQ(TypedLines(Messages()).size(), c.line.empty() ? 0u : 1u) << Report();
    if (!c.line.empty()) {
      EXPECT_EQ(TypedLines(Messages()), lines) << "schema";
    }
    log_.Clear();
    kel4::CVector<std::string> uris;
    kel4::ListProjectURIs(guard, path.c_str(), &uris);
    EXPECT_EQ(TypedLines(Messages()), lines) << "listing";
  }
  EXPECT_EQ(listener.Connections(), 0);
}

// What a file names (its DTD, its external entities, and what those name in turn) is
// read only from the folder that holds the file, or below it, links followed: the
// rest fails at once with the library's line naming it, and none of its bytes reach
// the report, also where a parse would quote them (a value the schema refuses, a name
// the library cannot open).
TEST_F(XMLValidationTest, NothingOutsideTheFilesFolderIsRead) {
  const testsupport::TemporaryFolder top;
  const std::string secret = "kel-local-secret-4242";
  const std::string outside = top.Write("outside.txt", secret);
  top.Write("outside.dtd", "<!ENTITY item '" + secret + "'>\n");
  const std::string db = top / "db/";
  top.Write("db/local.dtd", "<!ENTITY item 'pump'>\n");
  top.Write("db/word.txt", "pump");
  top.Write("db/sub/nested.dtd", "<!ENTITY % more SYSTEM 'more.ent'>\n%more;\n");
  top.Write("db/sub/more.ent", "<!ENTITY item 'valve'>\n");
  std::filesystem::create_symlink(outside, db + "link.txt");
  std::filesystem::create_symlink(top / "db", top / "linked");
  // A value made of a file, and a name made of one.
  top.Write("db/value.dtd",
            "<!ENTITY % f SYSTEM '../outside.txt'>\n<!ENTITY % e \"<!ENTITY item '%f;'>\">\n%e;\n");
  top.Write("db/linkvalue.dtd",
            "<!ENTITY % f SYSTEM 'link.txt'>\n<!ENTITY % e \"<!ENTITY item '%f;'>\">\n%e;\n");
  top.Write("db/name.dtd", "<!ENTITY % file SYSTEM '" + outside +
                               "'>\n<!ENTITY % eval \"<!ENTITY &#x25; err SYSTEM "
                               "'/nonexistent/%file;'>\">\n%eval;\n%err;\n");
  const std::string schema = top.Write(
      "id.xsd",
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
      "  <xs:element name=\"data\">\n    <xs:complexType mixed=\"true\">\n"
      "      <xs:attribute name=\"id\"><xs:simpleType><xs:restriction base=\"xs:string\">"
      "<xs:pattern value=\"[a-z]+\"/></xs:restriction></xs:simpleType></xs:attribute>\n"
      "    </xs:complexType>\n  </xs:element>\n</xs:schema>\n");
  const std::string inContent = "<data>&item;</data>";
  const std::string inValue = "<data id=\"&item;\">&item;</data>";
  const struct {
    const char* what;
    std::string folder;   // where the file is written and named from
    std::string doctype;  // the file's second line
    std::string body;     // its third
    std::string line;     // the one line of the parses after "File "; "" when the file is valid
  } cases[] = {
      {"a DTD beside the file", db, "<!DOCTYPE data SYSTEM \"local.dtd\">", inValue, ""},
      {"a DTD below, naming one beside itself", db, "<!DOCTYPE data SYSTEM \"sub/nested.dtd\">",
       inValue, ""},
      {"an entity beside, by a file: URL", db,
       "<!DOCTYPE data [<!ENTITY item SYSTEM \"file://" + db + "word.txt\">]>", inContent, ""},
      {"a DTD beside a file in a linked folder", top / "linked/",
       "<!DOCTYPE data SYSTEM \"local.dtd\">", inValue, ""},
      {"a DTD above the folder", db, "<!DOCTYPE data SYSTEM \"../outside.dtd\">", inValue,
       "<file>, line 2 : unable to open DTD document '../outside.dtd'"},
      {"an entity by its absolute path", db,
       "<!DOCTYPE data [<!ENTITY item SYSTEM \"" + outside + "\">]>", inContent,
       "<file>, line 3 : unable to open external entity '" + outside + "'"},
      {"an entity by a file: URL", db,
       "<!DOCTYPE data [<!ENTITY item SYSTEM \"file://" + outside + "\">]>", inContent,
       "<file>, line 3 : unable to open external entity 'file://" + outside + "'"},
      {"an entity through a link that leads out", db,
       "<!DOCTYPE data [<!ENTITY item SYSTEM \"link.txt\">]>", inContent,
       "<file>, line 3 : unable to open external entity 'link.txt'"},
      {"a DTD beside making a value of a file outside", db,
       "<!DOCTYPE data SYSTEM \"value.dtd\">", inValue,
       db + "value.dtd, line 2 : unable to open external entity '../outside.txt'"},
      {"a DTD beside making a value of a link that leads out", db,
       "<!DOCTYPE data SYSTEM \"linkvalue.dtd\">", inValue,
       db + "linkvalue.dtd, line 2 : unable to open external entity 'link.txt'"},
      {"a DTD beside making a name of a file outside", db, "<!DOCTYPE data SYSTEM \"name.dtd\">",
       inValue, db + "name.dtd, line 2 : unable to open external entity '" + outside + "'"},
  };
  const XMLPlatformGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    top.Write("db/data.xml", "<?xml version=\"1.0\"?>\n" + c.doctype + "\n" + c.body + "\n");
    const std::string path = c.folder + "data.xml";
    const Lines lines =
        c.line.empty() ? Lines{} : Lines{"File " + Replaced(c.line, "<file>", path) + "\n"};
    log_.Clear();
    EXPECT_EQ(kel4::ValidateXMLSyntax(guard, path.c_str()), c.line.empty());
    EXPECT_EQ(TypedLines(Messages()), lines) << "syntax";
    log_.Clear();
    EXPECT_EQ(kel4::ValidateXMLAgainstSchema(guard, schema.c_str(), path.c_str()), c.line.empty());
    EXPECT_EQ(TypedLines(Messages()), lines) << "schema";
    log_.Clear();
    kel4::CVector<std::string> uris;
    kel4::ListProjectURIs(guard, path.c_str(), &uris);
    EXPECT_EQ(TypedLines(Messages()), lines) << "listing";
  }
  EXPECT_EQ(Report().find(secret), std::string::npos);
}

// A file is validated against the schema the host gave, and against nothing that the
// file names itself: its schema-location hints are not followed, to a local schema or
// over the network.
TEST_F(XMLValidationTest, NoSchemaThatAFileNamesIsLoaded) {
  testsupport::LoopbackListener listener;
  const testsupport::TemporaryFolder folder;
  folder.Write("other.xsd",
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "targetNamespace=\"urn:kel:other\">\n"
               "  <xs:element name=\"other\" type=\"xs:string\"/>\n"
               "</xs:schema>\n");
  const XMLPlatformGuard guard;
  for (const std::string& location :
       {std::string("other.xsd"), "http://" + listener.Authority() + "/other.xsd"}) {
    SCOPED_TRACE(location);
    const std::string path = folder.Write(
        "other.xml",
        "<?xml version=\"1.0\"?>\n"
        "<other xmlns=\"urn:kel:other\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        "       xsi:schemaLocation=\"urn:kel:other " + location + "\">x</other>\n");
    log_.Clear();
    EXPECT_FALSE(kel4::ValidateXMLAgainstSchema(guard, XmlData("schema.xsd").c_str(), path.c_str()));
    const std::string at = "File " + path + ", line 3 : ";
    EXPECT_EQ(TypedLines(Messages()),
              (Lines{at + "no declaration found for element 'other'\n",
                     at + "attribute 'xmlns' is not declared for element 'other'\n",
                     at + "attribute '{http://www.w3.org/2000/xmlns/}xsi' is not declared for "
                          "element 'other'\n",
                     at + "attribute '{http://www.w3.org/2001/XMLSchema-instance}schemaLocation' "
                          "is not declared for element 'other'\n"}));
  }
  EXPECT_EQ(listener.Connections(), 0);
}

TEST_F(XMLValidationTest, WithoutTheLibraryNothingIsValidatedOrListed) {
  // No other guard may live here: this one's termination matches an initialisation
  // that never reached the library.
  {
    const XMLPlatformGuard guard([] { throw 1; });
    EXPECT_FALSE(guard.Initialized());
    for (const char* file : {"valid.xml", "missing.xml"}) {
      const std::string path = XmlData(file);
      EXPECT_FALSE(kel4::ValidateXMLSyntax(guard, path.c_str())) << file;
      EXPECT_FALSE(
          kel4::ValidateXMLAgainstSchema(guard, XmlData("schema.xsd").c_str(), path.c_str()))
          << file;
    }
    // Not even a schema that loads under a working guard can be used.
    std::string problem = "left over";
    EXPECT_FALSE(kel4::LoadXMLSchema(guard, XmlData("schema.xsd").c_str(), &problem));
    EXPECT_EQ(problem, "");
    kel4::CVector<std::string> uris;
    kel4::ListProjectURIs(guard, XmlData("project.xml").c_str(), &uris);
    EXPECT_EQ(uris.Size(), 0u);
    EXPECT_EQ(TypedLines(Messages()), Lines{});
  }
  const XMLPlatformGuard guard;
  EXPECT_TRUE(guard.Initialized());
  EXPECT_TRUE(kel4::ValidateXMLSyntax(guard, XmlData("valid.xml").c_str()));
}

// The library shuts down when the last guard ends, and a host's own initialisation
// keeps it up until the host's own termination.
TEST_F(XMLValidationTest, TheLastGuardShutsTheLibraryDown) {
  using xercesc::XMLPlatformUtils;
  ASSERT_EQ(XMLPlatformUtils::fgFileMgr, nullptr) << "no other initialisation here";
  {
    const XMLPlatformGuard outer;
    { const XMLPlatformGuard inner; }
    EXPECT_NE(XMLPlatformUtils::fgFileMgr, nullptr);
  }
  EXPECT_EQ(XMLPlatformUtils::fgFileMgr, nullptr);

  XMLPlatformUtils::Initialize();
  { const XMLPlatformGuard guard; }
  EXPECT_NE(XMLPlatformUtils::fgFileMgr, nullptr);
  EXPECT_TRUE(kel4::ValidateXMLSyntax(XMLPlatformGuard(), XmlData("valid.xml").c_str()));
  XMLPlatformUtils::Terminate();
  EXPECT_EQ(XMLPlatformUtils::fgFileMgr, nullptr);
}

TEST_F(XMLValidationTest, GuardsNestAndFollowOneAnother) {
  for (int round = 0; round < 2; ++round) {
    const XMLPlatformGuard outer;
    {
      const XMLPlatformGuard inner;
      EXPECT_TRUE(kel4::ValidateXMLSyntax(inner, XmlData("valid.xml").c_str())) << round;
    }
    // The inner guard's end left the library initialised for the outer one.
    EXPECT_TRUE(kel4::ValidateXMLAgainstSchema(outer, XmlData("schema.xsd").c_str(),
                                               XmlData("valid.xml").c_str()))
        << round;
  }
}

}  // namespace
