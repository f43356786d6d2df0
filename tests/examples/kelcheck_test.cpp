// The example host on the example databases: its whole report and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kExamples = KELV_EXAMPLES;

struct Output {
  std::string report;
  int status = -1;
};

// Runs kelcheck with arguments in the examples folder; the report with the folder's
// absolute path taken out (the XML library names files by absolute path).
Output RunKelCheck(const std::string& arguments) {
  const std::string command =
      "cd '" + kExamples + "' && exec '" KELV_KELCHECK "' " + arguments + " 2>/dev/null";
  Output out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.report.append(buffer, n);
  }
  const int status = pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (std::size_t at; (at = out.report.find(kExamples + "/")) != std::string::npos;) {
    out.report.erase(at, kExamples.size() + 1);
  }
  return out;
}

std::string Expected(const std::string& name) {
  std::ifstream file(kExamples + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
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

}  // namespace
