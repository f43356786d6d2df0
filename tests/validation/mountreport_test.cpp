// The mount report, and the manager's lifecycle: Reset, destruction and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/standin/database.h"
#include "kelvalidation.h"
#include "testsupport.h"
#include "validation/scriptedplugin.h"
#include "validation/validationmanager.h"

namespace {

using kel4::CValidationManager;
using testsupport::Script;
using testsupport::ScriptedPlugin;

const std::string kMount = "==============  KEL Validation Report: Mount  ===================\n";
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
const std::string kFailed = "---------------------        FAILED!        ---------------------\n\n";
const std::string kPreMount = "==============  KEL Validation Report: Pre-Mount  ===============\n";
const std::string kUnMount = "===============  KEL Validation Report: Un-Mount  ===============\n";

void LogError() { Log::Singleton::Instance() << Log::Error << "trouble\n"; }

class MountReportTest : public testsupport::ReportTest {
 protected:
  int Deletions(const std::string& name) const {
    return static_cast<int>(std::count(journal_.begin(), journal_.end(), name + ".deleted"));
  }
  ScriptedPlugin* Plugin(CValidationManager& manager, const std::string& name, int result = 0) {
    Script script;
    script.result = result;
    return new ScriptedPlugin(&manager, name, script, &journal_);
  }

  std::vector<std::string> journal_;
  CValidationManager manager_;
};

TEST_F(MountReportTest, VerdictCombinesTheHostsWithTheErrorsLoggedMeanwhile) {
  struct Case {
    const char* what;
    bool logError;
    bool mounted;
    int result;
  } const cases[] = {
      {"nothing logged, mounted", false, true, 0},
      {"an error logged, mounted", true, true, -1},
      {"nothing logged, not mounted", false, false, -1},
      {"an error logged, not mounted", true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager_.Reset();
    log_.Clear();
    manager_.NotifyBeginMount();
    if (c.logError) LogError();
    EXPECT_EQ(manager_.NotifyEndMount(c.mounted), c.result);
    EXPECT_EQ(manager_.Failed(), c.result != 0);
    const std::string verdict = c.result == 0 ? kOk : kFailed;
    EXPECT_EQ(Report(), kMount + (c.logError ? "trouble\n" : "") + verdict);
  }
}

TEST_F(MountReportTest, AFailedRunInsideTheMountFailsIt) {
  manager_.AddPreMountValidation(Plugin(manager_, "A", -1));
  manager_.NotifyBeginMount();
  manager_.ValidatePreMount();
  EXPECT_EQ(manager_.NotifyEndMount(true), -1);
  EXPECT_EQ(Report(), kMount + kPreMount + "A: Does what A is told\n" + kFailed + kFailed);
}

// A passing mount report after a failed run leaves the failure standing.
TEST_F(MountReportTest, APassingMountKeepsAnEarlierFailure) {
  manager_.AddPreMountValidation(Plugin(manager_, "A", -1));
  EXPECT_EQ(manager_.ValidatePreMount(), -1);
  manager_.NotifyBeginMount();
  EXPECT_EQ(manager_.NotifyEndMount(true), 0);
  EXPECT_TRUE(manager_.Failed());
}

TEST_F(MountReportTest, ErrorsAfterTheEndCountTowardsNoVerdict) {
  manager_.NotifyBeginMount();
  EXPECT_EQ(manager_.NotifyEndMount(true), 0);
  LogError();
  manager_.NotifyBeginMount();
  EXPECT_EQ(manager_.NotifyEndMount(true), 0);
  EXPECT_FALSE(manager_.Failed());
}

TEST_F(MountReportTest, ANewMountReportStartsFromZero) {
  manager_.NotifyBeginMount();
  LogError();
  manager_.NotifyBeginMount();  // the open report is closed first
  EXPECT_EQ(manager_.NotifyEndMount(true), 0);
  EXPECT_FALSE(manager_.Failed());
}

TEST_F(MountReportTest, EndWithoutBeginLetsTheHostsVerdictStand) {
  EXPECT_EQ(manager_.NotifyEndMount(true), 0);
  EXPECT_EQ(Report(), kOk);
  EXPECT_EQ(manager_.NotifyEndMount(false), -1);
  EXPECT_TRUE(manager_.Failed());
}

TEST_F(MountReportTest, ResetDeletesEveryCheckOnceAndKeepsMaskAndCallbacks) {
  manager_.AddPreMountValidation(Plugin(manager_, "A"));
  manager_.AddPostMountValidation(Plugin(manager_, "B"));
  manager_.AddUnMountValidation(Plugin(manager_, "C"));
  manager_.AddPreMountValidation(nullptr);  // skipped by Reset
  struct Counter {
    int starts = 0;
    void Start(int) { ++starts; }
  } counter;
  manager_.OnStart().Add(kel4::MakeCallback(&Counter::Start, &counter));
  manager_.EnableProgressReporting(CValidationManager::PreMount);
  manager_.NotifyBeginMount();
  EXPECT_EQ(manager_.NotifyEndMount(false), -1);

  manager_.NotifyBeginMount();
  manager_.Reset();
  EXPECT_EQ(journal_, (std::vector<std::string>{"A.deleted", "B.deleted", "C.deleted"}));
  EXPECT_FALSE(manager_.Failed());
  manager_.Reset();
  EXPECT_EQ(journal_.size(), 3u);

  // The mount report was closed: errors now reach no mount verdict.
  LogError();
  EXPECT_EQ(manager_.NotifyEndMount(true), 0);
  // Empty lists; the mask and the host's callback are still in place.
  log_.Clear();
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_EQ(Report(), kPreMount);
  EXPECT_EQ(counter.starts, 1);
}

TEST_F(MountReportTest, DestructionDeletesEveryCheckOnce) {
  {
    CValidationManager manager;
    manager.AddPreMountValidation(Plugin(manager, "A"));
    manager.AddPreMountValidation(Plugin(manager, "B"));
    manager.AddUnMountValidation(Plugin(manager, "C"));
    manager.NotifyBeginMount();
  }
  EXPECT_EQ(journal_, (std::vector<std::string>{"A.deleted", "B.deleted", "C.deleted"}));
}

// Copies share the checks and the mount report: the last manager to let go of one
// deletes it (the sanitizer build catches a double deletion or a leak).
TEST_F(MountReportTest, CopiesShareChecksUntilTheLastLetsGo) {
  auto original = std::make_unique<CValidationManager>();
  original->AddPreMountValidation(Plugin(*original, "A", -1));
  CValidationManager copy(*original);
  EXPECT_EQ(copy.ValidatePreMount(), -1);
  EXPECT_TRUE(copy.Failed());

  original.reset();
  EXPECT_EQ(Deletions("A"), 0);
  log_.Clear();
  EXPECT_EQ(copy.ValidatePreMount(), -1);  // still runs the shared check
  EXPECT_EQ(Report(), kPreMount + "A: Does what A is told\n" + kFailed);
  copy.Reset();
  EXPECT_EQ(Deletions("A"), 1);
}

// A stage lists a check once: registering it again there changes nothing, so each
// run calls it once and its progress counts once. Listed in two stages, it runs in
// each; it is deleted once.
TEST_F(MountReportTest, ACheckRegisteredTwiceInAStageRunsOnceAndIsDeletedOnce) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destruction" : "Reset");
    journal_.clear();
    auto manager = std::make_unique<CValidationManager>();
    Script script;
    script.taskCount = 140;
    script.progress = {100};
    ScriptedPlugin* const twice = new ScriptedPlugin(manager.get(), "T", script, &journal_);
    manager->AddPreMountValidation(twice);
    manager->AddPreMountValidation(twice);
    manager->AddUnMountValidation(twice);
    manager->EnableProgressReporting(CValidationManager::PreMount);
    std::vector<int> events;
    struct Recorder {
      std::vector<int>* events;
      void Start(int total) { events->push_back(-total); }
      void Progress(int done) { events->push_back(done); }
    } recorder{&events};
    manager->OnStart().Add(kel4::MakeCallback(&Recorder::Start, &recorder));
    manager->OnProgress().Add(kel4::MakeCallback(&Recorder::Progress, &recorder));
    log_.Clear();
    EXPECT_EQ(manager->ValidatePreMount(), 0);
    EXPECT_EQ(events, (std::vector<int>{-140, 100, 140}));
    EXPECT_EQ(manager->ValidateUnMount(kel4::KELPtr<kel4::IKELInstance>()), 0);
    const std::string line = "T: Does what T is told\n";
    EXPECT_EQ(Report(), kPreMount + line + kOk + kUnMount + line + kOk);
    EXPECT_EQ(journal_, (std::vector<std::string>{"T.PreValidate", "T.GetTaskCount", "T.Validate",
                                                  "T.PostValidate", "T.PreValidate", "T.Validate",
                                                  "T.PostValidate"}));
    if (destroy) {
      manager.reset();
    } else {
      manager->Reset();
    }
    EXPECT_EQ(Deletions("T"), 1);
  }
}

// A run gives each check the running manager for that run only: afterwards, by
// return or by exception, the check names the manager it named before, so a check
// that a copy ran does not name the copy once the copy is gone.
TEST_F(MountReportTest, ACheckNamesTheRunningManagerOnlyDuringTheRun) {
  CValidationManager original;
  kel4::IValidationPlugin* plugin = nullptr;
  std::vector<CValidationManager*> seen;
  Script script;
  script.during = [&] { seen.push_back(plugin->GetManager()); };
  plugin = new ScriptedPlugin(&original, "P", script, &journal_);
  original.AddPreMountValidation(plugin);
  {
    CValidationManager copy(original);
    EXPECT_EQ(copy.ValidatePreMount(), 0);
    EXPECT_EQ(seen, (std::vector<CValidationManager*>{&copy}));
    EXPECT_EQ(plugin->GetManager(), &original);

    // An exception that leaves the run (a host's OnEnd callback) restores it too.
    struct Thrower {
      void End() { throw 7; }
    } thrower;
    copy.EnableProgressReporting(CValidationManager::PreMount);
    copy.OnEnd().Add(kel4::MakeCallback(&Thrower::End, &thrower));
    EXPECT_THROW(copy.ValidatePreMount(), int);
    EXPECT_EQ(seen.back(), &copy);
    EXPECT_EQ(plugin->GetManager(), &original);
  }
  EXPECT_FALSE(plugin->GetManager()->Failed());
}

// A copy's run hands the checks the copy's data model: it writes what the original's
// run writes, while the original lives and after it is gone.
TEST_F(MountReportTest, ACopysRunGivesItsChecksTheCopysDataModel) {
  kel4::standin::DatabaseSpec spec;
  spec.sources = {{"Files", true, {"one.kel"}}};
  kel4::standin::ObjectSpec type;
  type.name = "Pump";
  type.source = 0;
  spec.objects = {type};
  const kel4::KELPtr<kel4::IKELInstance> instance = kel4::standin::CreateInstance(spec);

  auto original = std::make_unique<CValidationManager>();
  original->AddPostMountValidation(new kel4::CChkStats(original.get()));
  original->AddPostMountValidation(new kel4::CChkDumpAll(original.get()));
  EXPECT_EQ(original->ValidatePostMount(instance), 0);
  const std::string expected = Report();
  ASSERT_NE(expected.find("Number of Type Assets:      0 volatile,\t1 persistent\n"),
            std::string::npos)
      << expected;
  ASSERT_NE(expected.find("\tName : Pump\n"), std::string::npos) << expected;

  for (const bool originalGone : {false, true}) {
    SCOPED_TRACE(originalGone ? "the original is gone" : "the original lives");
    CValidationManager copy(*original);
    if (originalGone) original.reset();
    log_.Clear();
    EXPECT_EQ(copy.ValidatePostMount(instance), 0);
    EXPECT_EQ(Report(), expected);
    if (originalGone) copy.Reset();
  }
}

TEST_F(MountReportTest, AssignmentLetsGoOfTheTargetsChecks) {
  CValidationManager source;
  source.AddPreMountValidation(Plugin(source, "S"));
  CValidationManager target;
  target.AddPreMountValidation(Plugin(target, "T"));
  target.AddUnMountValidation(Plugin(target, "U"));

  target = source;
  EXPECT_EQ(Deletions("T"), 1);
  EXPECT_EQ(Deletions("U"), 1);
  EXPECT_EQ(Deletions("S"), 0);
  target = target;
  source.Reset();
  EXPECT_EQ(Deletions("S"), 0);
  target.Reset();
  EXPECT_EQ(Deletions("S"), 1);
}

TEST_F(MountReportTest, ACopyKeepsCountingForItsOwnMountVerdict) {
  auto original = std::make_unique<CValidationManager>();
  original->NotifyBeginMount();
  CValidationManager copy(*original);
  EXPECT_EQ(original->NotifyEndMount(true), 0);
  LogError();
  EXPECT_EQ(copy.NotifyEndMount(true), -1);

  // A target's own open mount report is let go by assignment.
  CValidationManager target;
  target.NotifyBeginMount();
  target = *original;
  LogError();
  EXPECT_EQ(target.NotifyEndMount(true), 0);
}

}  // namespace
