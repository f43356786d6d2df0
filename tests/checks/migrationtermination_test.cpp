// The migration check and the termination check.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "checktest.h"

namespace {

using kel4::testing::FailCall;

class MigrationTest : public testsupport::CheckTest {
 protected:
  void Outdated(int index) { spec_.objects[index].usesLatestType = false; }
};

// Objects left over are an error just when migration is enabled; when it is disabled they are
// counted for information and the check passes. In the outdated rows three objects are marked but
// 2 are reported, v and m.
TEST_F(MigrationTest, VerdictFollowsTheMigrationStateAndWhatRemains) {
  struct Case {
    const char* what;
    bool enabled;
    bool outdated;
    int result;
    std::string line;
    Log::MsgType type;
  } const cases[] = {
      {"disabled, nothing left", false, false, 0,
       "Migration is disabled. 0 objects would have been migrated\n", Log::Info},
      {"disabled, objects left", false, true, 0,
       "Migration is disabled. 2 objects would have been migrated\n", Log::Info},
      {"enabled, objects left", true, true, -1,
       "Not all objects needing migration were migrated (2 objects remain)\n", Log::Error},
      {"enabled, nothing left", true, false, 0, "", Log::Untyped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The spec is rebuilt from scratch in every round, so that objects and flags of the previous
    // row do not add to the counts.
    spec_ = {};
    spec_.sources = {{"Files", true, {}}};
    spec_.migrationEnabled = c.enabled;
    const int t = Type("T");
    const int v = Value("v", t);
    const int m = Meta("m", t, v);
    if (c.outdated) {
      Outdated(t);  // a type asset is not among the objects that migrate
      Outdated(v);
      Outdated(m);
    }
    // The instance is dropped after the spec has changed so that the next run works on the new
    // one. The manager is reset before the new check is registered, and log and progress are
    // cleared, or the exact comparisons below would see the earlier rows too.
    instance_.Reset(nullptr);
    manager_.Reset();
    log_.Clear();
    progress_.clear();
    auto* check = Register(new kel4::CChkMigration(&manager_));
    EXPECT_EQ(RunPostMount(), c.result);
    EXPECT_EQ(Report(), Section(*check, c.line, c.result == 0));
    // In the silent case index 2 is no line of the check, so its type is not compared.
    if (!c.line.empty()) {
      EXPECT_EQ(Messages()[2].type, c.type);
    }
    // The check reports one step of 55 whatever its verdict, even when it fails.
    EXPECT_EQ(progress_, std::vector<int>{55});
  }
}

TEST_F(MigrationTest, WithoutAMigrationManagerTheRunFails) {
  spec_.hasMigrationManager = false;
  Register(new kel4::CChkMigration(&manager_));
  // The second check is there to show that the failure ends the run: its name must not appear in
  // the report.
  auto* later = Register(new kel4::CChkStats(&manager_));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunPostMount(), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Report().find(later->GetName()), std::string::npos) << "no later check is run";
  EXPECT_TRUE(progress_.empty());
}

class TerminationTest : public testsupport::CheckTest {
 protected:
  kel4::IValidationPlugin* Make() { return Register(new kel4::CChkKELTermination(&manager_)); }
  // The host's progress callback throws from now on.
  void FailProgress() {
    // Added through the public event, so the exception is raised inside the check's own progress
    // report.
    manager_.OnProgress().Add(kel4::MakeCallback(&TerminationTest::Throw, this));
  }
  void Throw(int) { throw std::runtime_error("a host's progress callback failed"); }
};

TEST_F(TerminationTest, TerminatesManagerAndInstance) {
  auto* check = Make();
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(Report(), Section(*check, "", true));
  EXPECT_EQ(progress_, std::vector<int>{100});
  const kel4::standin::InstanceState state = kel4::standin::GetState(Instance());
  EXPECT_TRUE(state.managerTerminated && state.shutDown && state.terminated);
}

// The rows follow the order of the termination: manager, then shutdown of the instance, then its
// termination. A failure stops the later steps, so the instance is found shut down just in the
// last row, where the third step fails.
TEST_F(TerminationTest, EachRefusalOrFailureGivesTheErrorLine) {
  struct Case {
    const char* operation;
    bool shutDown;
  } const cases[] = {
      {"IDataModelMgr::Terminate", false},
      {"IKELInstance::Shutdown", false},
      {"IKELInstance::Terminate", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Each row needs a new instance, because the row before has already terminated the manager or
    // even shut the instance down.
    instance_.Reset(nullptr);
    manager_.Reset();
    log_.Clear();
    progress_.clear();
    auto* check = Make();
    // The first call of the named operation fails, and the check makes each of them at most once
    // on the way to its error line.
    FailCall(c.operation, 1);
    EXPECT_EQ(RunPostMount(), -1);
    kel4::testing::ClearFaults();
    EXPECT_EQ(Report(), Section(*check, "Failed to terminate KEL instance\n", false));
    EXPECT_EQ(Messages()[2].type, Log::Error);
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(kel4::standin::GetState(Instance()).shutDown, c.shutDown);
  }
}

// The progress step comes after the termination but is covered by the same error handling. The
// check then fails with the usual line although the instance really is terminated, so a failed
// result does not mean it is still running.
TEST_F(TerminationTest, AProgressCallbackThatThrowsAfterTheTerminationFailsTheCheck) {
  auto* check = Make();
  FailProgress();
  EXPECT_EQ(RunPostMount(), -1);
  EXPECT_EQ(Report(), Section(*check, "Failed to terminate KEL instance\n", false));
  EXPECT_TRUE(kel4::standin::GetState(Instance()).terminated);
}

// This check has no separate line for a missing manager, as the others do; it gives the same line
// as for a failed termination.
TEST_F(TerminationTest, WithoutAManagerItFailsWithItsOwnLine) {
  auto* check = Make();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Report(), Section(*check, "Failed to terminate KEL instance\n", false));
}

TEST_F(TerminationTest, WithAManagerButNoInstanceTheManagerIsStillTerminated) {
  auto* check = Make();
  manager_.GetManager() = kel4::IDataModelMgr::GetMgr(Instance());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(manager_.ValidatePreMount(), 0) << "registered for post-mount only";
  // The manager is set again for the second run rather than relying on the pre-mount run to leave
  // it in place.
  manager_.GetManager() = kel4::IDataModelMgr::GetMgr(Instance());
  // The manager is terminated first, and the step after it needs the instance, which is null here.
  // The check fails at that point, so the real instance is never shut down.
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_NE(Report().find("Failed to terminate KEL instance\n"), std::string::npos);
  EXPECT_TRUE(kel4::standin::GetState(Instance()).managerTerminated);
  EXPECT_FALSE(kel4::standin::GetState(Instance()).shutDown);
  (void)check;
}

}  // namespace
