// The example host on the example databases: its whole report and its exit status;
// its arguments, its schemas, its standard output and its progress bar on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "examples/progressbar.h"
#include "examples/screen.h"
#include "reportrule.h"
#include "temporaryfolder.h"

namespace {

const std::string kExamples = KELV_EXAMPLES;
const std::string kKelCheck = "'" KELV_KELCHECK "'";
const std::size_t npos = std::string::npos;

struct Output {
  std::string report;  // standard output
  std::string errors;  // standard error (RunKelCheck)
  int status = -1;     // the exit status; -1 when a signal ended it
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs a shell command in the examples folder: what it wrote to standard output and how
// it ended.
Output Shell(const std::string& command) {
  Output out;
  FILE* pipe = popen(("cd '" + kExamples + "' && " + command).c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.report.append(buffer, n);
  }
  const int status = pclose(pipe);
  if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
}

// Runs kelcheck with arguments (which may hold redirections of standard output) in the
// examples folder, under runner (a command that runs another) when one is given; the
// report with the folder's absolute path taken out (the XML library names files by
// absolute path), and what went to standard error.
Output RunKelCheck(const std::string& arguments, const std::string& runner = "") {
  testsupport::TemporaryFolder scratch;
  const std::string errors = scratch / "stderr";
  Output out = Shell("exec " + runner + " " + kKelCheck + " " + arguments + " 2>'" + errors + "'");
  out.errors = ReadFile(errors);
  for (std::size_t at; (at = out.report.find(kExamples + "/")) != std::string::npos;) {
    out.report.erase(at, kExamples.size() + 1);
  }
  return out;
}

std::string Expected(const std::string& name) { return ReadFile(kExamples + "/" + name); }

// The text's lines, without the line ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A database of one type and `values` values of it in folder, as db.kelproj and
// objects.kel; its project file's path.
std::string WriteDatabase(const testsupport::TemporaryFolder& folder, int values) {
  const std::string type = "{7e000001-0000-4000-8000-000000000001}";
  std::ofstream(folder / "db.kelproj")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project name=\"Many\">\n"
         "  <attrVal name=\"uri\">\n    <string>objects.kel</string>\n  </attrVal>\n</project>\n";
  std::ofstream data(folder / "objects.kel");
  data << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kel>\n  <type id=\"" << type
       << "\" name=\"Pump\" uri=\"kel:/types/pump\"/>\n";
  for (int i = 0; i < values; ++i) {
    char id[64];
    std::snprintf(id, sizeof id, "{7a%06x-0000-4000-8000-%012x}", i, i);
    data << "  <value id=\"" << id << "\" name=\"P-" << i << "\" uri=\"kel:/plant/p-" << i
         << "\" type=\"" << type << "\"/>\n";
  }
  data << "</kel>\n";
  return folder / "db.kelproj";
}

TEST(KelCheck, TheSampleDatabasePasses) {
  const Output out = RunKelCheck("--schema kel.xsd sample/plant.kelproj");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.report, Expected("sample/expected-report.txt"));
}

TEST(KelCheck, TheBrokenDatabaseShowsEveryFinding) {
  const Output out = RunKelCheck("--migration --schema kel.xsd broken/project.kelproj");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.report, Expected("broken/expected-report.txt"));
}

TEST(KelCheck, AMissingProjectFileFailsWithoutPostMountRuns) {
  const Output out = RunKelCheck("--dump missing.kelproj");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.report.find("Mount: missing.kelproj"), std::string::npos) << out.report;
  EXPECT_EQ(out.report.find("Post-Mount"), std::string::npos);
  EXPECT_EQ(out.report.find("Un-Mount"), std::string::npos);
}

TEST(KelCheck, UsageErrorsExitWithTwo) {
  for (const char* arguments : {"", "--schema", "--unknown sample/plant.kelproj", "a b"}) {
    EXPECT_EQ(RunKelCheck(arguments).status, 2) << arguments;
  }
}

TEST(KelCheck, DumpAndProgressLeaveTheVerdictAlone) {
  const Output out = RunKelCheck("--dump --progress --schema kel.xsd sample/plant.kelproj");
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(out.report.find("ChkDumpAll: Dumps information on all objects\n"), std::string::npos);
  EXPECT_NE(out.report.find("\tName : P-101\n"), std::string::npos);
  EXPECT_EQ(out.report.find("["), std::string::npos) << "the bar goes to standard error";
}

// ---------------------------------------------------------------------------------
// Arguments.

TEST(KelCheckArguments, EachUsageErrorSaysWhatWasWrongAndThenTheUsage) {
  const struct {
    const char* arguments;
    const char* complaint;
  } cases[] = {
      {"", "kelcheck: no PROJECT given"},
      {"--dump --progress", "kelcheck: no PROJECT given"},
      {"--dump --", "kelcheck: no PROJECT given"},
      {"--schema", "kelcheck: --schema needs a value"},
      {"sample/plant.kelproj --project-schema", "kelcheck: --project-schema needs a value"},
      // An option is never taken for the value of the one before it.
      {"--schema --migration sample/plant.kelproj", "kelcheck: --schema needs a value"},
      {"--project-schema --dump sample/plant.kelproj", "kelcheck: --project-schema needs a value"},
      {"--schema --help sample/plant.kelproj", "kelcheck: --schema needs a value"},
      {"--schema=--dump sample/plant.kelproj", "kelcheck: --schema needs a value"},
      // An empty value, or an empty argument, names no file.
      {"--schema '' sample/plant.kelproj", "kelcheck: --schema needs a value"},
      {"--schema= sample/plant.kelproj", "kelcheck: --schema needs a value"},
      {"sample/plant.kelproj --project-schema=", "kelcheck: --project-schema needs a value"},
      {"'' sample/plant.kelproj", "kelcheck: empty argument"},
      {"sample/plant.kelproj ''", "kelcheck: empty argument"},
      // Standard input cannot hold a project, whose data files are named relative to it.
      {"-", "kelcheck: PROJECT cannot be standard input (-): a project names its data files "
            "relative to its own folder"},
      {"--dump -- -", "kelcheck: PROJECT cannot be standard input (-): a project names its "
                      "data files relative to its own folder"},
      {"--unknown sample/plant.kelproj", "kelcheck: unknown option --unknown"},
      {"--unknown=kel.xsd sample/plant.kelproj", "kelcheck: unknown option --unknown=kel.xsd"},
      {"sample/plant.kelproj -x", "kelcheck: unknown option -x"},
      {"--pro sample/plant.kelproj", "kelcheck: ambiguous option --pro"},
      {"--pro=x sample/plant.kelproj", "kelcheck: ambiguous option --pro=x"},
      {"--migration=yes sample/plant.kelproj", "kelcheck: --migration takes no value"},
      {"a b", "kelcheck: unexpected argument b"},
      {"--dump a --progress b", "kelcheck: unexpected argument b"},
      // After "--" every argument is an operand.
      {"-- a --dump", "kelcheck: unexpected argument --dump"},
  };
  for (const auto& c : cases) {
    const Output out = RunKelCheck(c.arguments);
    EXPECT_EQ(out.status, 2) << c.arguments;
    EXPECT_EQ(out.report, "") << c.arguments;
    const std::vector<std::string> errors = Lines(out.errors);
    ASSERT_EQ(errors.size(), 2u) << c.arguments << "\n" << out.errors;
    EXPECT_EQ(errors[0], c.complaint) << c.arguments;
    EXPECT_EQ(errors[1].rfind("usage: kelcheck [--schema XSD] ", 0), 0u) << errors[1];
  }
}

// Options are read as GNU tools read them: a value after "=" or in the next argument,
// a name cut to a prefix that no other option has, options and operands in any order,
// and "--" ending the options.
TEST(KelCheckArguments, OptionsAreReadAsGnuToolsReadThem) {
  const struct {
    const char* arguments;
    const char* report;
    int status;
  } cases[] = {
      {"--schema=kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0},
      {"sample/plant.kelproj --schema kel.xsd", "sample/expected-report.txt", 0},
      {"--schema kel.xsd -- sample/plant.kelproj", "sample/expected-report.txt", 0},
      {"--mig --sch=kel.xsd broken/project.kelproj", "broken/expected-report.txt", 1},
  };
  for (const auto& c : cases) {
    const Output out = RunKelCheck(c.arguments);
    EXPECT_EQ(out.status, c.status) << c.arguments;
    EXPECT_EQ(out.errors, "") << c.arguments;
    EXPECT_EQ(out.report, Expected(c.report)) << c.arguments;
  }
  // A PROJECT that looks like an option, after "--".
  const Output out = RunKelCheck("-- --dump");
  EXPECT_EQ(out.status, 1);
  EXPECT_NE(out.report.find("Mount: --dump"), npos) << out.report;
  EXPECT_EQ(out.report.find("Post-Mount"), npos) << out.report;
}

TEST(KelCheckArguments, HelpTellsWhatEachOptionDoesOnStandardOutput) {
  for (const char* arguments :
       {"--help", "--dump --help sample/plant.kelproj", "--help --unknown",
        // Help needs no schema: one that does not exist is not looked at.
        "--schema nosuch.xsd --project-schema nosuch.xsd --help sample/plant.kelproj"}) {
    const Output out = RunKelCheck(arguments);
    EXPECT_EQ(out.status, 0) << arguments;
    EXPECT_EQ(out.errors, "") << arguments;
    EXPECT_EQ(out.report.find("KEL Validation Report"), npos) << "no run: " << arguments;
    const std::vector<std::string> help = Lines(out.report);
    ASSERT_FALSE(help.empty()) << arguments;
    EXPECT_EQ(help[0].rfind("usage: kelcheck [--schema XSD] ", 0), 0u) << help[0];
    // Each option on a line of its own, with words on what it does after it.
    const std::regex described(
        R"(  --(schema XSD|project-schema XSD|migration|dump|progress|help)  +\w.*)");
    std::vector<std::string> options;
    for (const std::string& line : help) {
      std::smatch match;
      if (std::regex_match(line, match, described)) options.push_back(match[1]);
    }
    EXPECT_EQ(options, (std::vector<std::string>{"schema XSD", "project-schema XSD", "migration",
                                                 "dump", "progress", "help"}))
        << out.report;
    EXPECT_NE(out.report.find("Exit status"), npos) << out.report;
  }
}

TEST(KelCheckArguments, TheReadmeShowsTheOptionsAsHelpTellsThem) {
  const std::string readme = ReadFile(kExamples + "/../README.md");
  const std::string intro = "`kelcheck --help` tells what each option does:\n\n```\n";
  const std::size_t start = readme.find(intro);
  ASSERT_NE(start, npos) << "README.md shows the options";
  const std::size_t from = start + intro.size();
  const std::string options = readme.substr(from, readme.find("```", from) - from);
  ASSERT_NE(options.find("  --schema XSD"), npos) << options;
  EXPECT_NE(RunKelCheck("--help").report.find(options), npos) << options;
}

// ---------------------------------------------------------------------------------
// Schemas.

TEST(KelCheckSchemas, AnUnusableSchemaEndsKelCheckBeforeAnyRun) {
  testsupport::TemporaryFolder scratch;
  const std::string fifo = scratch / "fifo.xsd";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Regular files that are no usable schema: each would fail every file it validates.
  const std::string data = KELV_TEST_DATA "/xml/";
  const std::string includes = data + "includesmissing.xsd";
  const std::string notASchema = data + "notaschema.xsd";
  const std::string imports = scratch / "importsmissing.xsd";
  std::ofstream(imports)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
         "  <xs:import namespace=\"urn:kel:other\" schemaLocation=\"missing-imported.xsd\"/>\n"
         "  <xs:element name=\"kel\"/>\n"
         "</xs:schema>\n";
  const auto cannotOpen = [](const std::string& schema, const std::string& missing) {
    return schema + ": File " + schema + ", line 0 : unable to open primary document entity '" +
           missing + "'";
  };
  const std::string project = " sample/plant.kelproj";
  const struct {
    std::string arguments;
    std::string complaint;
  } cases[] = {
      {"--schema nosuch.xsd" + project, "kelcheck: schema nosuch.xsd: No such file or directory"},
      {"--project-schema nosuch.xsd" + project,
       "kelcheck: project schema nosuch.xsd: No such file or directory"},
      {"--schema kel.xsd/more.xsd" + project, "kelcheck: schema kel.xsd/more.xsd: Not a directory"},
      {"--schema sample" + project, "kelcheck: schema sample: not a regular file"},
      {"--schema /dev/null" + project, "kelcheck: schema /dev/null: not a regular file"},
      // A FIFO with no writer: opening it to read would wait for one.
      {"--schema '" + fifo + "'" + project, "kelcheck: schema " + fifo + ": not a regular file"},
      {"--schema kel.xsd --project-schema '" + fifo + "'" + project,
       "kelcheck: project schema " + fifo + ": not a regular file"},
      {"--schema '" + includes + "'" + project,
       "kelcheck: schema " + cannotOpen(includes, data + "missing-included.xsd")},
      {"--schema kel.xsd --project-schema '" + includes + "'" + project,
       "kelcheck: project schema " + cannotOpen(includes, data + "missing-included.xsd")},
      {"--schema '" + imports + "'" + project,
       "kelcheck: schema " + cannotOpen(imports, scratch / "missing-imported.xsd")},
      {"--schema '" + notASchema + "'" + project,
       "kelcheck: schema " + notASchema + ": File " + notASchema +
           ", line 2 : non-whitespace characters are not allowed in schema declarations other "
           "than appinfo and documentation"},
  };
  for (const auto& c : cases) {
    // Bounded, so that a kelcheck that waits shows up as a failure (status 124).
    const Output out = RunKelCheck(c.arguments + " --progress", "timeout 60");
    EXPECT_EQ(out.status, 2) << c.arguments;
    EXPECT_EQ(out.report, "") << c.arguments;
    EXPECT_EQ(out.errors, c.complaint + "\n") << c.arguments;
  }
}

// kelcheck's own line about a schema shows the schema's path, the file of its first
// problem and the library's message as the report shows outside text: no byte of a
// path clears the screen, sets the terminal's title or turns the line around.
TEST(KelCheckSchemas, TheSchemaLineShowsPathsEscaped) {
  testsupport::TemporaryFolder scratch;
  const std::string raw = scratch / "x\x1b[2J\x1b]0;pwned\x07\xC2\x9B\xE2\x80\xAE/";
  const std::string shown = scratch / "x%1B[2J%1B]0;pwned%07%C2%9B%E2%80%AE/";
  const std::string data = KELV_TEST_DATA "/xml/";
  std::filesystem::create_directories(raw);
  std::ofstream(raw + "not.xsd") << ReadFile(data + "notaschema.xsd");
  std::ofstream(raw + "includes.xsd") << ReadFile(data + "includesmissing.xsd");
  const struct {
    std::string arguments;
    std::string complaint;
  } cases[] = {
      {"--schema '" + raw + "missing.xsd'",
       "kelcheck: schema " + shown + "missing.xsd: No such file or directory"},
      {"--project-schema '" + raw + "not.xsd'",
       "kelcheck: project schema " + shown + "not.xsd: File " + shown +
           "not.xsd, line 2 : non-whitespace characters are not allowed in schema declarations "
           "other than appinfo and documentation"},
      {"--schema '" + raw + "includes.xsd'",
       "kelcheck: schema " + shown + "includes.xsd: File " + shown +
           "includes.xsd, line 0 : unable to open primary document entity '" + shown +
           "missing-included.xsd'"},
  };
  for (const auto& c : cases) {
    const Output out = RunKelCheck(c.arguments + " sample/plant.kelproj");
    EXPECT_EQ(out.status, 2) << c.complaint;
    EXPECT_EQ(out.report, "") << c.complaint;
    EXPECT_EQ(out.errors, c.complaint + "\n");
  }
}

// A terminal named as a schema is no regular file, and kelcheck must not take it as
// its controlling terminal while it opens it to find that out. Here kelcheck leads a
// session of its own with no terminal, as a daemon's child may. A terminal taken so
// hangs up its session's process group when kelcheck exits: a process of the group
// that blocks SIGHUP keeps the signal pending, which shows it.
TEST(KelCheckSchemas, ATerminalNamedAsASchemaIsNotTakenAsKelChecksOwn) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_NE(master, -1);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const std::string project = kExamples + "/sample/plant.kelproj";
  int member[2];  // the other member's pid
  int hold[2];    // closed by the test when the other member may go
  int errors[2];  // kelcheck's standard error
  ASSERT_EQ(pipe2(member, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(hold, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);

  const pid_t leader = fork();
  ASSERT_NE(leader, -1);
  if (leader == 0) {
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    if (setsid() == -1 || sigprocmask(SIG_BLOCK, &hangUp, nullptr) != 0) _exit(126);
    const pid_t other = fork();
    if (other == 0) {
      // Stays, SIGHUP blocked, until the test closes its end of hold.
      close(hold[1]);
      close(member[1]);
      close(errors[1]);
      char byte;
      while (read(hold[0], &byte, 1) == -1 && errno == EINTR) {
      }
      _exit(0);
    }
    if (other == -1 || write(member[1], &other, sizeof other) != sizeof other ||
        dup2(errors[1], STDERR_FILENO) == -1) {
      _exit(126);
    }
    execl(KELV_KELCHECK, "kelcheck", "--schema", terminal.c_str(), project.c_str(), nullptr);
    _exit(127);
  }
  close(member[1]);
  close(hold[0]);
  close(errors[1]);
  pid_t other = -1;
  EXPECT_EQ(read(member[0], &other, sizeof other), static_cast<ssize_t>(sizeof other));
  int status = 0;
  ASSERT_EQ(waitpid(leader, &status, 0), leader);
  std::string complaint;
  char buffer[256];
  for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;) complaint.append(buffer, n);
  // SIGHUP is signal 1, the lowest bit of the mask of pending signals.
  const std::string pending = ReadFile("/proc/" + std::to_string(other) + "/status");
  const std::size_t at = pending.find("ShdPnd:");
  close(hold[1]);
  close(member[0]);
  close(errors[0]);
  close(master);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_EQ(complaint, "kelcheck: schema " + terminal + ": not a regular file\n");
  ASSERT_NE(at, npos) << pending;
  EXPECT_EQ(std::stoull(pending.substr(at + 7), nullptr, 16) & 1, 0u) << "hung up";
}

// ---------------------------------------------------------------------------------
// Files that are no files.

// A data file that is a FIFO, and a URI that decodes to a name holding a NUL byte:
// the mount refuses both and the data-file check fails both, and nothing waits for
// the FIFO's writer. A project file that is a FIFO fails as a missing one does.
TEST(KelCheckFiles, AFifoOrANameWithANulByteFailsWithoutWaiting) {
  testsupport::TemporaryFolder scratch;
  const std::string fifo = scratch / "pipe.kel";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(scratch / "types.kel") << ReadFile(kExamples + "/sample/types.kel");
  std::ofstream(scratch / "db.kelproj")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project name=\"Odd\">\n"
         "  <attrVal name=\"uri\">\n    <string>types.kel</string>\n  </attrVal>\n"
         "  <attrVal name=\"uri\">\n    <string>pipe.kel</string>\n  </attrVal>\n"
         "  <attrVal name=\"uri\">\n    <string>types.kel%00.junk</string>\n  </attrVal>\n"
         "</project>\n";
  const std::string cannotOpen = "line 0 : unable to open primary document entity '" + fifo + "'";
  const std::string nul = scratch / "types.kel%00.junk";

  // Bounded, so that a kelcheck that waits shows up as a failure (status 124).
  const Output out = RunKelCheck("'" + (scratch / "db.kelproj") + "'", "timeout 60");
  EXPECT_EQ(out.status, 1);
  const std::vector<std::string> lines = Lines(out.report);
  for (const std::string& line :
       {"Mount: " + fifo + ", line 0: unable to open primary document entity '" + fifo + "'",
        "Mount: " + (scratch / "db.kelproj") +
            ", line 10: the URI 'types.kel%00.junk' decodes to a name holding a NUL byte, which "
            "names no file",
        "File " + fifo + ", " + cannotOpen,
        "************* Error: File " + fifo + " failed to validate",
        "File " + nul + ", line 0 : the file name holds a NUL byte",
        "************* Error: File " + nul + " failed to validate",
        std::string("Number of Type Assets:      0 volatile,\t8 persistent")}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n"
                                                                        << out.report;
  }

  const Output project = RunKelCheck("'" + fifo + "'", "timeout 60");
  EXPECT_EQ(project.status, 1);
  EXPECT_NE(project.report.find("Mount: " + fifo +
                                ", line 0: unable to open primary document "
                                "entity '" +
                                fifo + "'\n"),
            npos)
      << project.report;
  EXPECT_EQ(project.report.find("Post-Mount"), npos) << project.report;
}

// Names and URIs of a data file (XML 1.1 writes controls as character references),
// a project path and URIs whose escapes decode to controls, bidi controls and bytes
// of no UTF-8: with --dump, every line that shows them (the mount's, the data-file
// check's, the dump block's) shows each such byte as %XX, and no line holds a byte
// that a terminal could take for a control or that reads text reversed.
TEST(KelCheckFiles, NoNameOrURIReachesTheTerminalAsItIs) {
  testsupport::TemporaryFolder scratch;
  const std::string folder = scratch / "db\xE2\x80\xAE\x1b[1m/";
  const std::string shown = scratch / "db%E2%80%AE%1B[1m/";
  scratch.Write("db\xE2\x80\xAE\x1b[1m/objects.kel",
                "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<kel>\n"
                "  <type id=\"{7e000001-0000-4000-8000-000000000001}\"\n"
                "        name=\"Pump&#x1B;[2J&#x1B;]0;pwned&#x07;\"\n"
                "        uri=\"kel:/types/pump&#10;ChkForged: OK&#10;\"/>\n"
                "  <value id=\"{7a000001-0000-4000-8000-000000000001}\"\n"
                "         name=\"CSI&#x9B;2J NEL&#x85; evil&#x202E;lek.txt\" uri=\"kel:/plant/p-1\"\n"
                "         type=\"{7e000001-0000-4000-8000-000000000001}\"/>\n"
                "</kel>\n");
  std::ofstream(folder + "db.kelproj")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project name=\"Odd\">\n"
         "  <attrVal name=\"uri\">\n    <string>objects.kel</string>\n  </attrVal>\n"
         "  <attrVal name=\"uri\">\n    <string>x%9B2J.kel</string>\n  </attrVal>\n"
         "  <attrVal name=\"uri\">\n    <string>y%E2%81%A6.kel</string>\n  </attrVal>\n"
         "</project>\n";
  const Output out = RunKelCheck("--dump '" + folder + "db.kelproj'");
  EXPECT_EQ(out.status, 1);
  const std::vector<std::string> lines = Lines(out.report);
  for (const std::string& line : lines) {
    // Without the report's own tabs: the dump block's indent, and the one after the
    // comma of a statistics line.
    std::string text = line.substr(std::min(line.find_first_not_of('\t'), line.size()));
    if (text.rfind("Number of ", 0) == 0) text = std::regex_replace(text, std::regex(",\t"), ", ");
    EXPECT_EQ(testsupport::FirstForbiddenByte(text), npos) << testsupport::ShownByTheRule(line);
    EXPECT_NE(text, "ChkForged: OK");
  }
  const std::string missing = "unable to open primary document entity '" + shown;
  for (const std::string& line :
       {"Mount: " + shown + "y%E2%81%A6.kel, line 0: " + missing + "y%E2%81%A6.kel'",
        "File " + shown + "y%E2%81%A6.kel, line 0 : " + missing + "y%E2%81%A6.kel'",
        "************* Error: File " + shown + "x%9B2J.kel failed to validate",
        std::string("\tName : Pump%1B[2J%1B]0;pwned%07"),
        std::string("\tURI : kel:/types/pump%0AChkForged: OK%0A"),
        std::string("\tName : CSI%C2%9B2J NEL%C2%85 evil%E2%80%AElek.txt"),
        "\tData Source : " + shown + "db.kelproj"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
        << testsupport::ShownByTheRule(line) << "\n"
        << testsupport::ShownByTheRule(out.report);
  }
  // The library, which takes names as UTF-8, is given a path holding a byte of no
  // UTF-8 with the byte escaped, and its message quotes it so.
  const std::string mount = "Mount: " + shown + "x%9B2J.kel, line 0: " + missing + "x%9B2J.kel'";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(mount, 0) == 0;
  })) << testsupport::ShownByTheRule(out.report);
}

// ---------------------------------------------------------------------------------
// Standard output.

TEST(KelCheckOutput, AReportThatCannotBeWrittenFailsAndSaysWhy) {
  const std::string full = "kelcheck: cannot write the report: No space left on device\n";
  const std::string closed = "kelcheck: cannot write the report: Bad file descriptor\n";
  const struct {
    std::string arguments;
    std::string complaint;
  } cases[] = {
      {"--schema kel.xsd sample/plant.kelproj >/dev/full", full},
      {"--migration --schema kel.xsd broken/project.kelproj >/dev/full", full},
      {"--help >/dev/full", full},
      {"--schema kel.xsd sample/plant.kelproj >&-", closed},
      {"--schema kel.xsd sample/plant.kelproj 1</dev/null", closed},
  };
  for (const auto& c : cases) {
    const Output out = RunKelCheck(c.arguments);
    EXPECT_EQ(out.status, 1) << c.arguments;
    EXPECT_EQ(out.errors, c.complaint) << c.arguments;
  }
}

TEST(KelCheckOutput, AReaderThatGoesAwayEndsKelCheckAsItEndsOtherTools) {
  testsupport::TemporaryFolder scratch;
  // Dumped, its report is far more than a pipe holds: kelcheck is still writing when
  // the reader goes away.
  const std::string project = WriteDatabase(scratch, 3000);
  const std::string kelcheck = kKelCheck + " --dump '" + project + "'";
  EXPECT_GT(std::stol(Shell(kelcheck + " | wc -c").report), 1L << 20);

  const std::string status = scratch / "status";
  const Output out =
      Shell("{ " + kelcheck + " 2>/dev/null; echo $? >'" + status + "'; } | head -c 10");
  EXPECT_EQ(out.report, "==========");
  EXPECT_EQ(ReadFile(status), std::to_string(128 + SIGPIPE) + "\n") << "ended by SIGPIPE";
}

// ---------------------------------------------------------------------------------
// The progress bar.

TEST(KelCheckProgress, StandardErrorThatIsNoTerminalGetsNoBar) {
  const Output out = RunKelCheck("--progress --schema kel.xsd sample/plant.kelproj");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.report, Expected("sample/expected-report.txt"));
  EXPECT_EQ(out.errors.find('\r'), npos);
  EXPECT_EQ(out.errors, "");
}

// Runs a shell command in the examples folder on a terminal of rows and columns (the
// pseudo-terminal of `script`) with TERM set to term, or unset when term is null; what
// the terminal received, and the exit status.
Output OnTerminal(const std::string& command, int rows, int columns, const char* term) {
  testsupport::TemporaryFolder scratch;
  std::ofstream(scratch / "run.sh")
      << "stty rows " << rows << " cols " << columns << "\n"
      << (term ? "export TERM=" + std::string(term) : "unset TERM") << "\n"
      << command << "\n";
  return Shell("SHELL=/bin/sh script -qec \"sh '" + scratch / "run.sh" +
               "'\" /dev/null </dev/null");
}

// The lines of a report as a terminal of columns shows them: longer lines wrapped, a
// tab taken to the next multiple of eight of its row's columns (the last column at
// most), without trailing blanks or empty lines at the end (as Screen::Lines gives
// them).
std::vector<std::string> AsShown(const std::string& report, int columns) {
  std::vector<std::string> shown;
  const auto end = [&shown](std::string row) {
    shown.push_back(row.erase(row.find_last_not_of(' ') + 1));
  };
  for (const std::string& line : Lines(report)) {
    std::string row;
    int column = 0;
    for (char c : line) {
      if (c == '\t') {
        column = std::min(columns - 1, (column / 8 + 1) * 8);
        continue;
      }
      if (column == columns) {
        end(row);
        row.clear();
        column = 0;
      }
      if (static_cast<int>(row.size()) <= column) row.resize(column + 1, ' ');
      row[column++] = c;
    }
    end(row);
  }
  while (!shown.empty() && shown.back().empty()) shown.pop_back();
  return shown;
}

std::vector<std::string> WithoutExamplesFolder(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    for (std::size_t at; (at = line.find(kExamples + "/")) != npos;) {
      line.erase(at, kExamples.size() + 1);
    }
  }
  return lines;
}

TEST(KelCheckProgress, OnATerminalEveryReportLineStandsWholeOnItsOwn) {
  const std::regex bar(R"(\[#+\] +100%)");
  const struct {
    const char* arguments;
    const char* report;
    int status;
    int rows;
    int columns;
    const char* term;
    bool drawsTheBar;
  } cases[] = {
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 24, 200, "xterm",
       true},
      {"--migration --schema kel.xsd broken/project.kelproj", "broken/expected-report.txt", 1, 24,
       200, "xterm", true},
      // Fewer rows than one run writes; the fewest the bar takes, two scrolling above it.
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 5, 200,
       "xterm-256color", true},
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 3, 200, "xterm",
       true},
      // Report lines wider than the screen wrap; the bar narrows to fit.
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 10, 45, "xterm",
       true},
      // No bar where the terminal cannot move its cursor, its size is unknown, or a
      // single row would be left to scroll (a region that terminals ignore).
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 24, 200, "dumb",
       false},
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 24, 200, nullptr,
       false},
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 0, 0, "xterm",
       false},
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 2, 200, "xterm",
       false},
      // The bar's least width: 18 columns, and none on fewer.
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 24, 18, "xterm",
       true},
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 24, 17, "xterm",
       false},
      // TERM set, but to nothing: no terminal type to trust with cursor moves.
      {"--schema kel.xsd sample/plant.kelproj", "sample/expected-report.txt", 0, 24, 200, "",
       false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.arguments) + " on " + std::to_string(c.rows) + "x" +
                             std::to_string(c.columns) + " " + (c.term ? c.term : "(no TERM)");
    const Output out =
        OnTerminal("exec " + kKelCheck + " --progress " + c.arguments, c.rows, c.columns, c.term);
    EXPECT_EQ(out.status, c.status) << what;
    const int rows = c.rows > 0 ? c.rows : 24;
    const int columns = c.columns > 0 ? c.columns : 200;
    testsupport::Screen screen(rows, columns);
    screen.Write(out.report);
    EXPECT_EQ(screen.Unknown(), "") << what;
    EXPECT_EQ(WithoutExamplesFolder(screen.Lines()), AsShown(Expected(c.report), columns)) << what;
    EXPECT_TRUE(screen.WholeScreenScrolls()) << what;
    if (c.drawsTheBar) {
      EXPECT_TRUE(std::regex_search(out.report, bar)) << "a bar at 100%: " << what;
    } else {
      EXPECT_EQ(out.report.find('\033'), npos) << what;
    }
  }
}

// With standard output closed there is no report to make: kelcheck says so before any
// run, and so before any bar, which leaves the terminal with that one line.
TEST(KelCheckProgress, WithStandardOutputClosedTheComplaintComesAlone) {
  const Output out = OnTerminal(
      "exec " + kKelCheck + " --progress --schema kel.xsd sample/plant.kelproj >&-", 24, 200,
      "xterm");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.report, "kelcheck: cannot write the report: Bad file descriptor\r\n");
}

// In a session of its own, kelcheck has no controlling terminal, and standard error's
// terminal no foreground that kelcheck could tell it is in: it draws no bar there.
TEST(KelCheckProgress, ATerminalThatIsNotKelChecksOwnGetsNoBar) {
  const Output out = OnTerminal(
      "exec setsid -w " + kKelCheck + " --progress --schema kel.xsd sample/plant.kelproj", 24,
      200, "xterm");
  EXPECT_EQ(out.status, 0);
  EXPECT_NE(out.report.find("Number of Type Assets:"), npos) << out.report;
  EXPECT_EQ(out.report.find('\033'), npos) << out.report;
}

TEST(KelCheckProgress, AReaderThatGoesAwayLeavesTheTerminalAsItWas) {
  testsupport::TemporaryFolder scratch;
  const std::string project = WriteDatabase(scratch, 3000);
  const std::string status = scratch / "status";
  // The reader goes away while the dump is written, in the post-mount run.
  const Output out = OnTerminal("{ " + kKelCheck + " --progress --dump '" + project +
                                    "'; echo $? >'" + status + "'; } | head -c 100000 >/dev/null",
                                24, 200, "xterm");
  EXPECT_EQ(ReadFile(status), std::to_string(128 + SIGPIPE) + "\n") << "ended by SIGPIPE";
  EXPECT_TRUE(std::regex_search(out.report, std::regex(R"(\[#* *\] +\d+%)"))) << "a bar";
  testsupport::Screen screen(24, 200);
  screen.Write(out.report);
  EXPECT_EQ(screen.Unknown(), "");
  EXPECT_TRUE(screen.WholeScreenScrolls());
  EXPECT_EQ(screen.Lines(), std::vector<std::string>()) << "the bar is gone";
}

// Where the lines shown differ from those expected first, with a few lines around.
std::string FirstDifference(const std::vector<std::string>& shown,
                            const std::vector<std::string>& expected) {
  std::size_t at = 0;
  while (at < shown.size() && at < expected.size() && shown[at] == expected[at]) ++at;
  std::ostringstream out;
  out << "from line " << at << " of " << shown.size() << " shown, " << expected.size()
      << " expected:\n";
  for (std::size_t i = at - std::min<std::size_t>(at, 3); i < at + 3; ++i) {
    out << "  shown    " << (i < shown.size() ? shown[i] : "(none)") << "\n"
        << "  expected " << (i < expected.size() ? expected[i] : "(none)") << "\n";
  }
  return out.str();
}

// The report's text in what a terminal received: without the bar's drawings and its
// taking and giving back of the row (each made between ESC 7 and ESC 8), the sequences
// around those, and CRs.
std::string ReportText(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 2, "\0337") == 0) {
      i = std::min(bytes.find("\0338", i), bytes.size()) + 1;
    } else if (bytes.compare(i, 2, "\033[") == 0) {
      i = std::min(bytes.find_first_of("ABCDHJKr", i + 2), bytes.size());
    } else if (bytes[i] == '\033') {
      ++i;
    } else if (bytes[i] != '\r') {
      text += bytes[i];
    }
  }
  return text;
}

// kelcheck run with arguments on a pseudo-terminal of the test's own, which the test
// reads as a terminal does: in the order kelcheck wrote, and as soon as it can. kelcheck
// runs with TERM=xterm as a job in a process group of its own, beside its parent's in
// one session whose controlling terminal this is, as a shell with job control runs it:
// the job starts in the foreground, SIGTSTP stops it as Ctrl-Z does, and the parent
// moves the foreground as a shell's fg and bg do (Foreground). A resize signals the
// foreground group. The signals in `ignored` are ignored when kelcheck starts, as
// nohup has SIGHUP ignored. Each wait for kelcheck gives up after a minute without
// news.
class TerminalRun {
 public:
  TerminalRun(const std::vector<std::string>& arguments, int rows, int columns,
              const std::vector<int>& ignored = {}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ == -1 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string name = ptsname(master_);
    const int job = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    terminal_ = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int events[2];
    int commands[2];
    if (job == -1 || terminal_ == -1 || pipe2(events, O_CLOEXEC) != 0) {
      if (job != -1) close(job);
      return;
    }
    if (pipe2(commands, O_CLOEXEC) != 0) {
      close(job);
      close(events[0]);
      close(events[1]);
      return;
    }
    Resize(rows, columns);
    std::vector<std::string> words = {KELV_KELCHECK};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = {"TERM=xterm"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::strncmp(*variable, "TERM=", 5) != 0) environment.push_back(*variable);
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (std::string& word : words) argv.push_back(word.data());
    for (std::string& variable : environment) envp.push_back(variable.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    // The parent leads the session, tells the job's pid, then each time the job stops
    // 'S', each time it has moved the foreground 'F', and when the job ends 'E' and its
    // wait status. It moves the foreground to the job on 'f' and to itself on 'b'.
    leader_ = fork();
    if (leader_ == 0) {
      close(events[0]);
      close(commands[1]);
      sigset_t child;
      sigemptyset(&child);
      sigaddset(&child, SIGCHLD);
      sigset_t before;
      if (setsid() == -1 || ioctl(job, TIOCSCTTY, 0) != 0 ||
          sigprocmask(SIG_BLOCK, &child, &before) != 0) {
        _exit(126);
      }
      const pid_t pid = fork();
      if (pid == 0) {
        // Takes the foreground as a shell's child does, SIGTTOU held back meanwhile.
        sigset_t ttou = before;
        sigaddset(&ttou, SIGTTOU);
        const int none = open("/dev/null", O_RDONLY);
        if (setpgid(0, 0) != 0 || sigprocmask(SIG_SETMASK, &ttou, nullptr) != 0 ||
            tcsetpgrp(job, getpid()) != 0 || sigprocmask(SIG_SETMASK, &before, nullptr) != 0 ||
            none == -1 || dup2(none, STDIN_FILENO) == -1 || dup2(job, STDOUT_FILENO) == -1 ||
            dup2(job, STDERR_FILENO) == -1) {
          _exit(126);
        }
        for (const int signal : ignored) std::signal(signal, SIG_IGN);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
      }
      setpgid(pid, pid);
      std::signal(SIGTTOU, SIG_IGN);  // the leader moves the foreground from the background
      const int exits = signalfd(-1, &child, SFD_CLOEXEC);
      if (pid == -1 || exits == -1 || write(events[1], &pid, sizeof pid) != sizeof pid) {
        _exit(126);
      }
      for (bool commanded = true;;) {
        pollfd fds[] = {{exits, POLLIN, 0}, {commands[0], POLLIN, 0}};
        if (poll(fds, commanded ? 2 : 1, -1) <= 0) _exit(126);
        if (fds[0].revents & POLLIN) {
          signalfd_siginfo info;
          if (read(exits, &info, sizeof info) != sizeof info) _exit(126);
          for (int status; waitpid(pid, &status, WUNTRACED | WNOHANG) == pid;) {
            const char event = WIFSTOPPED(status) ? 'S' : 'E';
            if (write(events[1], &event, 1) != 1) _exit(126);
            if (event == 'E') {
              _exit(write(events[1], &status, sizeof status) == sizeof status ? 0 : 126);
            }
          }
        }
        if (commanded && (fds[1].revents & (POLLIN | POLLHUP))) {
          char command = 0;
          if (read(commands[0], &command, 1) != 1) {
            commanded = false;
            continue;
          }
          if (tcsetpgrp(job, command == 'f' ? pid : getpgrp()) != 0 ||
              write(events[1], "F", 1) != 1) {
            _exit(126);
          }
        }
      }
    }
    close(job);
    close(events[1]);
    close(commands[0]);
    events_ = events[0];
    commands_ = commands[1];
    if (leader_ == -1 || read(events_, &job_, sizeof job_) != sizeof job_) job_ = -1;
  }

  ~TerminalRun() {
    if (job_ > 0 && !ended_) {
      kill(job_, SIGKILL);
      kill(job_, SIGCONT);
    }
    if (leader_ > 0) waitpid(leader_, nullptr, 0);
    for (const int fd : {master_, terminal_, events_, commands_}) {
      if (fd != -1) close(fd);
    }
  }

  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // What the terminal has received so far.
  const std::string& Received() const { return received_; }

  // Reads on until the terminal has received text, from Received()[from] on; false if
  // it does not come.
  bool ReadUntil(const std::string& text, std::size_t from = 0) {
    while (received_.find(text, from) == npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }

  // Sends kelcheck signal and reads on until it has stopped; false if it does not stop.
  bool Stop(int signal) {
    stopped_ = false;
    Signal(signal);
    while (!stopped_ && !ended_) {
      if (!ReadSome()) return false;
    }
    return stopped_;
  }

  void Signal(int signal) { kill(job_, signal); }

  // Moves the terminal's foreground to kelcheck's group (as fg does, which continues a
  // job that runs without signalling it) or to its parent's (as a shell takes the
  // terminal back when the job stops, and leaves it so after bg); false if it did not.
  bool Foreground(bool job) {
    moved_ = false;
    if (write(commands_, job ? "f" : "b", 1) != 1) return false;
    while (!moved_) {
      if (!ReadSome()) return false;
    }
    return true;
  }

  // Writes line to the terminal, as another program on it would, and reads on until it
  // has come after all that kelcheck wrote before; where it starts in Received(), or
  // npos if it does not come.
  std::size_t Mark(const std::string& line) {
    const std::size_t from = received_.size();
    const std::string bytes = line + "\n";
    // The terminal may be full of what kelcheck wrote: it is read while it takes the line.
    for (std::size_t written = 0; written < bytes.size();) {
      const ssize_t n = write(terminal_, bytes.data() + written, bytes.size() - written);
      if (n > 0) {
        written += n;
      } else if (n == 0 || errno != EAGAIN || !ReadSome()) {
        return npos;
      }
    }
    return ReadUntil(line + "\r\n") ? received_.find(line + "\r\n", from) : npos;
  }

  // The terminal takes rows and columns.
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // kelcheck's wait status, once Finish has seen it end.
  int Status() const { return status_; }

  // Reads on until kelcheck has ended and all it wrote has come; its exit status, or -1
  // when a signal ended it or it did not end.
  int Finish() {
    while (!ended_) {
      if (!ReadSome()) return -1;
    }
    const std::size_t end = Mark("<end>");
    if (end == npos) return -1;
    received_.resize(end);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  // Reads what has come from kelcheck and from its parent; false after a minute of
  // nothing, or when kelcheck did not start.
  bool ReadSome() {
    if (job_ <= 0) return false;
    pollfd fds[] = {{master_, POLLIN, 0}, {events_, POLLIN, 0}};
    if (poll(fds, ended_ ? 1 : 2, 60000) <= 0) return false;
    if (fds[0].revents & POLLIN) {
      char buffer[1 << 16];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) received_.append(buffer, n);
    }
    if (!ended_ && (fds[1].revents & (POLLIN | POLLHUP))) {
      char event = 0;
      if (read(events_, &event, 1) != 1) return false;
      if (event == 'F') {
        moved_ = true;
        return true;
      }
      stopped_ = event == 'S';
      ended_ = event == 'E' && read(events_, &status_, sizeof status_) == sizeof status_;
      if (event == 'E' && !ended_) return false;
    }
    return true;
  }

  int master_ = -1;
  int terminal_ = -1;  // the terminal's own side, as another program has it
  int events_ = -1;
  int commands_ = -1;
  pid_t leader_ = -1;
  pid_t job_ = -1;
  bool stopped_ = false;
  bool moved_ = false;
  bool ended_ = false;
  int status_ = 0;
  std::string received_;
};

// A pause in a run of kelcheck on a terminal, once the terminal has received the dump
// of object P-<object>: kelcheck is stopped, by SIGTSTP as Ctrl-Z stops it or by
// SIGSTOP, which it cannot catch; a line "<pause N>" is written; the terminal takes
// `rows` rows; and kelcheck is continued. A resize in a SIGSTOP pause stands for one
// while kelcheck runs, and the terminal sends it SIGWINCH; in a SIGTSTP pause the
// shell has the terminal, as it takes it when a job stops, and kelcheck gets none;
// the shell gives it back before it continues kelcheck, as fg does.
struct Pause {
  int object;
  int signal;
  int rows;
};

// Stopped with Ctrl-Z, kelcheck leaves the screen whole to the shell, and takes the
// bottom row again when it goes on. Resized, the bar moves to the new bottom row, and
// leaves it while the terminal is too small for it. Each time every report line stands
// whole, and at the end the whole screen scrolls.
TEST(KelCheckProgress, StoppedOrResizedTheBarLeavesTheReportWhole) {
  testsupport::TemporaryFolder scratch;
  const std::string project = WriteDatabase(scratch, 3000);
  const std::string report = Shell(kKelCheck + " --dump '" + project + "'").report;
  // kelcheck writes ahead of the reading by no more than a terminal holds (far less
  // than the dumps of 500 objects), so at each pause it is in the run that dumps, and
  // it has gone on in that run since the pause before.
  const struct {
    const char* what;
    std::vector<Pause> pauses;
  } cases[] = {
      {"stopped and continued", {{400, SIGTSTP, 24}, {900, SIGSTOP, 24}}},
      // The stop handler is put back: a second Ctrl-Z gives the row back too.
      {"stopped twice", {{400, SIGTSTP, 24}, {900, SIGTSTP, 24}, {1400, SIGSTOP, 24}}},
      {"resized while stopped", {{400, SIGTSTP, 30}, {900, SIGSTOP, 30}}},
      {"grown", {{400, SIGSTOP, 30}, {900, SIGSTOP, 30}}},
      {"shrunk", {{400, SIGSTOP, 16}, {900, SIGSTOP, 16}}},
      {"too small, then big enough",
       {{400, SIGSTOP, 2}, {900, SIGSTOP, 2}, {1400, SIGSTOP, 24}, {1900, SIGSTOP, 24}}},
  };
  const std::regex bar(R"(\[#* *\] +\d+%)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run({"--progress", "--dump", project}, 24, 200);
    testsupport::Screen screen(24, 200);
    std::string text;  // the report's text as the terminal received it, and the pauses
    std::size_t from = 0;
    int rows = 24;
    for (std::size_t i = 0; i < c.pauses.size(); ++i) {
      const Pause& pause = c.pauses[i];
      const std::string line = "<pause " + std::to_string(i + 1) + ">";
      ASSERT_TRUE(run.ReadUntil("\tName : P-" + std::to_string(pause.object) + "\r\n"));
      ASSERT_TRUE(run.Stop(pause.signal)) << line;
      if (pause.signal == SIGTSTP) {
        ASSERT_TRUE(run.Foreground(false)) << line;
      }
      const std::size_t at = run.Mark(line);
      ASSERT_NE(at, npos) << line;
      screen.Write(run.Received().substr(from, at - from));
      text += ReportText(run.Received().substr(from, at - from));
      // Stopped by Ctrl-Z, or on too small a terminal, kelcheck holds no row.
      const bool held = pause.signal == SIGSTOP && rows >= 3;
      EXPECT_EQ(screen.WholeScreenScrolls(), !held) << line;
      EXPECT_EQ(std::regex_match(screen.Row(rows - 1), bar), held)
          << line << ": the bottom row is " << screen.Row(rows - 1);
      screen.Write(line + "\r\n");
      text += line + "\n";
      from = at + line.size() + 2;
      if (pause.rows != rows) {
        run.Resize(pause.rows, 200);
        screen.Resize(pause.rows, 200);
        rows = pause.rows;
      }
      if (pause.signal == SIGTSTP) {
        ASSERT_TRUE(run.Foreground(true)) << line;
      }
      run.Signal(SIGCONT);
    }
    EXPECT_EQ(run.Finish(), 0);
    screen.Write(run.Received().substr(from));
    text += ReportText(run.Received().substr(from));
    EXPECT_EQ(std::regex_replace(text, std::regex("<pause \\d+>\n"), ""), report);
    EXPECT_EQ(screen.Unknown(), "");
    const std::vector<std::string> lines = screen.Lines();
    const std::vector<std::string> expected = AsShown(text, 200);
    EXPECT_TRUE(lines == expected) << FirstDifference(lines, expected);
    EXPECT_TRUE(screen.WholeScreenScrolls());
  }
}

// Sent to the background, by Ctrl-Z and bg or by a stop it cannot catch and bg, kelcheck
// draws no bar while the shell has the terminal, and gives back the row if it still
// held it; brought to the foreground again by fg, which continues a job that runs
// without signalling it, it takes the row again.
TEST(KelCheckProgress, InTheBackgroundNoBarIsDrawn) {
  testsupport::TemporaryFolder scratch;
  const std::string project = WriteDatabase(scratch, 3000);
  const std::string report = Shell(kKelCheck + " --dump '" + project + "'").report;
  const std::regex bar(R"(\[#* *\] +\d+%)");
  for (const int signal : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(signal == SIGTSTP ? "Ctrl-Z, bg, fg" : "SIGSTOP, bg, fg");
    TerminalRun run({"--progress", "--dump", project}, 24, 200);
    ASSERT_TRUE(run.ReadUntil("\tName : P-400\r\n"));
    ASSERT_TRUE(run.Stop(signal));
    ASSERT_TRUE(run.Foreground(false));
    const std::size_t prompt = run.Mark("<prompt>");  // the shell's, before bg
    ASSERT_NE(prompt, npos);
    run.Signal(SIGCONT);
    ASSERT_TRUE(run.ReadUntil("\tName : P-1400\r\n", prompt));
    const std::string background = run.Received().substr(prompt);
    EXPECT_FALSE(std::regex_search(background, bar)) << "a bar drawn in the background";
    // Stopped by Ctrl-Z, kelcheck gave the row back already: it writes nothing but its
    // report.
    if (signal == SIGTSTP) {
      EXPECT_EQ(background.find('\033'), npos);
    }
    testsupport::Screen screen(24, 200);
    screen.Write(run.Received());
    EXPECT_TRUE(screen.WholeScreenScrolls()) << "the row is given back";

    const std::size_t foreground = run.Received().size();
    ASSERT_TRUE(run.Foreground(true));
    EXPECT_TRUE(run.ReadUntil("\033[2K[", foreground)) << "the bar is drawn again";
    EXPECT_EQ(run.Finish(), 0);
    screen.Write(run.Received().substr(foreground));
    const std::string text = ReportText(run.Received());
    EXPECT_EQ(std::regex_replace(text, std::regex("<prompt>\n"), ""), report);
    EXPECT_EQ(screen.Unknown(), "");
    const std::vector<std::string> lines = screen.Lines();
    const std::vector<std::string> expected = AsShown(text, 200);
    EXPECT_TRUE(lines == expected) << FirstDifference(lines, expected);
    EXPECT_TRUE(screen.WholeScreenScrolls());
  }
}

// A signal that ends kelcheck during a run (Ctrl-C, a hang-up, a kill) gives the row
// back first, then ends kelcheck as it would have; a SIGHUP that kelcheck's caller
// ignored, as nohup does, stays ignored, and the run goes on to its end.
TEST(KelCheckProgress, AnEndingSignalGivesTheRowBackFirst) {
  testsupport::TemporaryFolder scratch;
  const std::string project = WriteDatabase(scratch, 3000);
  const std::string report = Shell(kKelCheck + " --dump '" + project + "'").report;
  const std::regex bar(R"(\[#* *\] +\d+%)");
  const struct {
    const char* what;
    int signal;
    bool ignored;  // by kelcheck's caller
  } cases[] = {
      {"Ctrl-C", SIGINT, false},
      {"a kill", SIGTERM, false},
      {"a hang-up", SIGHUP, false},
      {"a hang-up under nohup", SIGHUP, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run({"--progress", "--dump", project}, 24, 200,
                    c.ignored ? std::vector<int>{c.signal} : std::vector<int>{});
    ASSERT_TRUE(run.ReadUntil("\tName : P-400\r\n"));
    ASSERT_TRUE(std::regex_search(run.Received(), bar)) << "a bar";
    run.Signal(c.signal);
    const int status = run.Finish();
    if (c.ignored) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ReportText(run.Received()), report);
    } else {
      EXPECT_TRUE(WIFSIGNALED(run.Status()) && WTERMSIG(run.Status()) == c.signal)
          << run.Status();
    }
    testsupport::Screen screen(24, 200);
    screen.Write(run.Received());
    EXPECT_EQ(screen.Unknown(), "");
    EXPECT_TRUE(screen.WholeScreenScrolls());
    EXPECT_FALSE(std::regex_match(screen.Row(23), bar)) << "the bottom row is " << screen.Row(23);
  }
}

// The bar's percentage, for task totals up to the largest int: rounded down, within 0
// and 100, and computed without overflow (the asan preset's UBSan stops at one).
TEST(KelCheckProgress, ThePercentageHoldsUpToTheLargestTotal) {
  const int most = std::numeric_limits<int>::max();
  const struct {
    int done;
    int total;
    int percent;
  } cases[] = {
      {-1, 10, 0},
      {0, 10, 0},
      {1, 3, 33},
      {2, 3, 66},
      {10, 10, 100},
      {11, 10, 100},
      // No total: nothing to wait for.
      {0, 0, 100},
      {3, -1, 100},
      // 100 times done is past the largest int.
      {1, most, 0},
      {most / 2, most, 49},
      {most / 2 + 1, most, 50},
      {most - 1, most, 99},
      {most, most, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
  }
}

// The screen the terminal tests read, on what a terminal shows for known bytes.
TEST(TestScreen, ShowsWhatATerminalShowsForKnownBytes) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"\r[##  ]  50%OK\r\n", {"[##  ]  50%OK"}},
      {"[##  ]  50%\rOK\r\n", {"OK#  ]  50%"}},
      {"a\tb\r\n", {"a       b"}},
      {"abcdefghijklmnopqr\r\n", {"abcdefghijklmnop", "qr"}},
      {"xyz\r\033[Kw\r\n", {"w"}},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n", {"1", "2", "3", "4", "5"}},
      // A region over the top two rows, a bar on the third, lines scrolling above it.
      {"\033[1;2r\0337\033[3;1H\033[2Kbar\0338"
       "1\r\n2\r\n3\r\n",
       {"1", "2", "3", "", "bar"}},
      {"1\r\n2\r\n3\033D\033[1A\0337\033[1;2r\0338", {"1", "2", "3"}},
      {"ab\0337\r\ncd\0338ef\r\n", {"abef", "cd"}},
      // A region of one row is ignored: the whole screen still scrolls.
      {"\033[3;3r1\r\n2\r\n3\r\n4", {"1", "2", "3", "4"}},
      {"1\r\n2\r\n\033[2Ax\r\n", {"x", "2"}},
      {"1\r\nabc\r\n3\033[2;2H\033[J", {"1", "a"}},
  };
  for (const auto& c : cases) {
    testsupport::Screen screen(3, 16);
    screen.Write(c.bytes);
    EXPECT_EQ(screen.Unknown(), "");
    EXPECT_EQ(screen.Lines(), c.lines) << c.bytes;
  }
  // Resized from 3 rows of 16 columns.
  const struct {
    std::string before;
    int rows;
    int columns;
    std::string after;
    std::vector<std::string> lines;
  } resized[] = {
      // Fewer rows, the cursor on the last: the top rows scroll off into the history.
      {"1\r\n2\r\n3", 2, 16, "\r\n4\r\n", {"1", "2", "3", "4"}},
      // Fewer rows, the cursor above them: the rows below it are cut off.
      {"1\033[3;1Hbar\033[1;1H", 2, 16, "x\r\ny\r\nz", {"x", "y", "z"}},
      // More rows and columns, and the whole screen scrolls again.
      {"\033[1;2r1\r\n2\r\n3",
       4,
       20,
       "\r\n4\r\n5\r\n6\r\nabcdefghijklmnopqr",
       {"1", "2", "3", "4", "5", "6", "abcdefghijklmnopqr"}},
  };
  for (const auto& c : resized) {
    testsupport::Screen screen(3, 16);
    screen.Write(c.before);
    screen.Resize(c.rows, c.columns);
    screen.Write(c.after);
    EXPECT_EQ(screen.Unknown(), "");
    EXPECT_EQ(screen.Lines(), c.lines) << c.before << " | " << c.after;
    EXPECT_TRUE(screen.WholeScreenScrolls());
  }
  testsupport::Screen screen(3, 16);
  screen.Write("\033[?25l\033]0;t\007");
  EXPECT_NE(screen.Unknown(), "");
}

}  // namespace
