// Validation of one XML file: verdicts, parse-error lines, and the guard of the XML
// library.
#include "checks/xml/xmlvalidation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "checks/xml/parseerrorline.h"
#include "checks/xml/projecturis.h"
#include "checks/xml/xmlplatformguard.h"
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

// A schema that cannot be used fails the file, and one Error line says why, with the
// first problem of the schema. The file names a schema of its own, which the library
// would validate it against when the given one cannot be used.
TEST_F(XMLValidationTest, AnUnusableSchemaFailsTheFileAndSaysWhy) {
  const std::string unusable = "E: Schema <schema> could not be used: File ";
  ExpectVerdicts({
      {"missing.xsd",
       "selfnamed.xml",
       false,
       {unusable + "<schema>, line 0 : unable to open primary document entity '<schema>'\n"}},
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
       {unusable + "<schema>, line 2 : non-whitespace characters are not allowed in schema "
                   "declarations other than appinfo and documentation\n"}},
      {"malformed.xml",
       "selfnamed.xml",
       false,
       {unusable + "<schema>, line 3 : non-whitespace characters are not allowed in schema "
                   "declarations other than appinfo and documentation\n"}},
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
    EXPECT_EQ(
        TypedLines(Messages()),
        (Lines{cannotOpen, cannotOpen, "E: Schema " + path + " could not be used: " + cannotOpen}));
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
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
