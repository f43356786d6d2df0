// The fault sweep: the whole host sequence, run once with each call into the data
// model failing once, and once with every call from it on failing. No case may crash,
// keep a data-model reference, or end as a passed run, unless the fault changed
// nothing that the checks judge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "datamodel/standin/mount.h"
#include "datamodel/standin/testing.h"
#include "kelvalidation.h"
#include "log/standin/testing.h"

namespace {

using namespace kel4;
using kel4::testing::FaultMode;

const std::string kProject = std::string(KELV_TEST_DATA) + "/sweep/project.kelproj";
const std::string kSchema = std::string(KELV_EXAMPLES) + "/kel.xsd";

// Answers that no check judges: an object's state flags are only written into dumps,
// or decide whether the unload-all check unloads an object; and migration is disabled
// in this database, so "not enabled" is the true answer. A false from one of these
// can leave a run passed.
const std::set<std::string> kUnjudged = {
    "KELHandle::IsLoaded",  "KELHandle::IsDirty",     "KELHandle::IsPersisted",
    "KELHandle::IsDeleted", "KELHandle::IsTransient", "IMigrationManager::IsMigrationEnabled",
};

struct Progress {
  void Units(int) {}
};

// The host's sequence; true when it passed. An exception that leaves the library
// counts as a failed run.
bool HostSequence() {
  Progress progress;
  try {
    CValidationManager manager;
    manager.AddPreMountValidation(new CChkProject(&manager, kProject.c_str(), nullptr));
    manager.AddPostMountValidation(new CChkKELFiles(&manager, kSchema.c_str()));
    manager.AddPostMountValidation(new CChkTypeLoad(&manager));
    manager.AddPostMountValidation(new CChkValueLoad(&manager));
    manager.AddPostMountValidation(new CChkMetaDataLoad(&manager));
    manager.AddPostMountValidation(new CChkValueType(&manager));
    manager.AddPostMountValidation(new CChkMetaDataOwner(&manager));
    manager.AddPostMountValidation(new CChkMigration(&manager));
    manager.AddPostMountValidation(new CChkStats(&manager));
    manager.AddPostMountValidation(new CChkDumpAll(&manager));
    manager.AddUnMountValidation(new CChkUnloadAll(&manager));
    manager.AddUnMountValidation(new CChkKELTermination(&manager));
    manager.EnableProgressReporting(CValidationManager::ValidationStage(7));
    manager.OnProgress().Add(MakeCallback(&Progress::Units, &progress));

    manager.NotifyBeginMount();
    manager.ValidatePreMount();
    const standin::MountResult mount = standin::Mount(kProject, false);
    manager.ValidatePostMount(mount.instance);
    manager.NotifyEndMount(mount.mounted);
    manager.ValidateUnMount(mount.instance);
    return !manager.Failed();
  } catch (...) {
    return false;
  }
}

// Sends standard error (the data model's null-pointer reports) nowhere while it lives.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(2)) {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

 private:
  int saved_;
};

// One test per fault mode, so that the two can run side by side.
class FaultSweep : public ::testing::TestWithParam<FaultMode> {};

TEST_P(FaultSweep, NoFaultIsLostCrashesOrLeaks) {
  const FaultMode mode = GetParam();
  const char* modeName = mode == FaultMode::kOnce ? "once" : "from then on";
  Log::testing::SetOutput(nullptr);
  const long references = kel4::testing::LiveReferences();
  kel4::testing::ClearFaults();
  kel4::testing::RecordCalls(true);
  ASSERT_TRUE(HostSequence()) << "the database passes without faults";
  const long calls = kel4::testing::CallCount();
  ASSERT_GT(calls, 100);
  ASSERT_EQ(kel4::testing::LiveReferences(), references);

  int tried = 0, fired = 0, passed = 0, unjudged = 0;
  std::vector<std::string> failures;
  {
    QuietStderr quiet;
    for (long k = 1; k <= calls; ++k) {
      kel4::testing::ClearFaults();
      kel4::testing::FailAnyCall(k, mode);
      const bool runPassed = HostSequence();
      ++tried;
      const bool hasFired = kel4::testing::FaultsFired() > 0;
      fired += hasFired;

      // The calls that failed: call k, or every call from k on.
      const std::vector<std::string>& log = kel4::testing::CallLog();
      const std::size_t last = mode == FaultMode::kOnce ? std::size_t(k) : log.size();
      bool allUnjudged = hasFired;
      for (std::size_t i = std::size_t(k) - 1; i < last && i < log.size(); ++i) {
        allUnjudged = allUnjudged && kUnjudged.count(log[i]) > 0;
      }
      const std::string what = "call " + std::to_string(k) + " (" +
                               (std::size_t(k) <= log.size() ? log[k - 1] : "?") + ") failing " +
                               modeName;
      const bool balanced = kel4::testing::LiveReferences() == references;
      if (!hasFired) {
        failures.push_back(what + ": the fault did not fire");
      } else if (!balanced) {
        failures.push_back(what + ": references left");
      } else if (runPassed && !allUnjudged) {
        failures.push_back(what + ": the run passed");
      } else {
        ++passed;
        unjudged += runPassed;
      }
    }
  }
  kel4::testing::ClearFaults();
  kel4::testing::RecordCalls(false);
  Log::testing::SetOutput(stdout);

  std::printf(
      "fault sweep, each call failing %s: %ld calls, %d cases tried, %d fired, "
      "%d passed (%d of them passed runs after a fault in an unjudged answer)\n",
      modeName, calls, tried, fired, passed, unjudged);
  EXPECT_EQ(fired, tried);
  EXPECT_EQ(passed, tried);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(, FaultSweep, ::testing::Values(FaultMode::kOnce, FaultMode::kFromThenOn),
                         [](const auto& info) {
                           return info.param == FaultMode::kOnce ? "Once" : "FromThenOn";
                         });

}  // namespace
