// The example host on the example databases: its whole report and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kExamples = KELV_EXAMPLES;
const std::string kKelCheck = "'" KELV_KELCHECK "'";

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

// A folder of its own in the temporary folder, removed with the object.
class Scratch {
 public:
  Scratch() {
    std::string name = ::testing::TempDir() + "kelcheck-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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
  Scratch scratch;
  const std::string errors = scratch / "stderr";
  Output out = Shell("exec " + runner + " " + kKelCheck + " " + arguments + " 2>'" + errors + "'");
  out.errors = ReadFile(errors);
  for (std::size_t at; (at = out.report.find(kExamples + "/")) != std::string::npos;) {
    out.report.erase(at, kExamples.size() + 1);
  }
  return out;
}

std::string Expected(const std::string& name) { return ReadFile(kExamples + "/" + name); }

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

}  // namespace
