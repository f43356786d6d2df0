// Runs of a stage: report lines, results, the order of calls into the checks,
// progress events and the data-model pointers.
#include "validation/validationmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "datamodel/standin/database.h"
#include "testsupport.h"
#include "validation/scriptedplugin.h"

namespace {

using kel4::CValidationManager;
using testsupport::Script;
using testsupport::ScriptedPlugin;

// The banners and verdict lines are spelled out here and not taken from reportlines.h, so that a
// change to the report's text fails these tests.
const std::string kPreMount = "==============  KEL Validation Report: Pre-Mount  ===============\n";
const std::string kPostMount =
    "==============  KEL Validation Report: Post-Mount  ==============\n";
const std::string kUnMount = "===============  KEL Validation Report: Un-Mount  ===============\n";
// Two newlines: one is part of the verdict constant, WriteOk adds the other. The same holds for
// FAILED.
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
const std::string kFailed = "---------------------        FAILED!        ---------------------\n\n";

std::string Line(const std::string& name) { return name + ": Does what " + name + " is told\n"; }

// Records the manager's events in order.
class Listener {
 public:
  // The callbacks hold a bare pointer to this listener, so the manager must not fire an event
  // after the listener is gone unless they were removed first.
  explicit Listener(CValidationManager& manager) {
    manager.OnStart().Add(kel4::MakeCallback(&Listener::Start, this));
    manager.OnProgress().Add(kel4::MakeCallback(&Listener::Progress, this));
    manager.OnEnd().Add(kel4::MakeCallback(&Listener::End, this));
  }
  void Start(int total) { events.push_back("start " + std::to_string(total)); }
  void Progress(int done) { events.push_back("progress " + std::to_string(done)); }
  void End() { events.push_back("end"); }

  std::vector<std::string> events;
};

// manager_ owns the checks; plugins_ only borrows them. After manager_.Reset() the pointers in it
// dangle, so a test that goes on to use them clears the vector first.
class ValidationRunTest : public testsupport::ReportTest {
 protected:
  // Registers one pre-mount check per script, named A, B, C, ...
  void AddPreMount(const std::vector<Script>& scripts) {
    for (const Script& script : scripts) {
      // The letter comes from the number of checks made since plugins_ was last cleared, so names
      // go on across calls: with one check already there, the next two are B and C.
      const std::string name(1, static_cast<char>('A' + plugins_.size()));
      plugins_.push_back(new ScriptedPlugin(&manager_, name, script, &journal_));
      manager_.AddPreMountValidation(plugins_.back());
    }
  }

  std::vector<std::string> journal_;  // outlives the manager, whose checks write to it
  CValidationManager manager_;
  std::vector<ScriptedPlugin*> plugins_;
};

struct RunCase {
  const char* what;
  std::vector<Script> scripts;
  std::string report;
  int result;
  std::vector<std::string> journal;
};

Script Returns(int result) {
  Script s;
  s.result = result;
  return s;
}
Script Throws(Script::Throw where) {
  Script s;
  s.throws = where;
  return s;
}
// The check logs an Error while its result stays at the script's default, which separates the
// run's result from the check's verdict line.
Script LogsError() {
  Script s;
  s.logsError = true;
  return s;
}

// The calls go phase by phase across the checks, not check by check: no Validate starts before
// every PreValidate is done.
const std::vector<std::string> kAllThree = {"A.PreValidate",  "B.PreValidate",  "C.PreValidate",
                                            "A.Validate",     "B.Validate",     "C.Validate",
                                            "A.PostValidate", "B.PostValidate", "C.PostValidate"};

TEST_F(ValidationRunTest, ReportResultAndCallsFollowTheChecks) {
  // Returning 3, -1, 0 gives 3, because only the first non-zero result is kept; when B throws
  // after A's 3, the exception puts -1 over it. In the row with the logged Error, A still gets OK,
  // since that line depends on what Validate returns, while the error count is looked at when the
  // run ends.
  const RunCase cases[] = {
      {"no checks", {}, kPreMount, 0, {}},
      {"0, -1, 0",
       {Returns(0), Returns(-1), Returns(0)},
       kPreMount + Line("A") + kOk + Line("B") + kFailed + Line("C") + kOk,
       -1,
       kAllThree},
      {"the first non-zero result is the run's",
       {Returns(3), Returns(-1), Returns(0)},
       kPreMount + Line("A") + kFailed + Line("B") + kFailed + Line("C") + kOk,
       3,
       kAllThree},
      {"a throwing Validate ends the validate phase",
       {Returns(0), Throws(Script::kValidate), Returns(0)},
       kPreMount + Line("A") + kOk + Line("B") + kFailed,
       -1,
       {"A.PreValidate", "B.PreValidate", "C.PreValidate", "A.Validate", "B.Validate",
        "A.PostValidate", "B.PostValidate", "C.PostValidate"}},
      {"a throwing Validate makes the result -1 after an earlier non-zero result",
       {Returns(3), Throws(Script::kValidate), Returns(0)},
       kPreMount + Line("A") + kFailed + Line("B") + kFailed,
       -1,
       {"A.PreValidate", "B.PreValidate", "C.PreValidate", "A.Validate", "B.Validate",
        "A.PostValidate", "B.PostValidate", "C.PostValidate"}},
      {"a throwing PreValidate validates nothing",
       {Returns(0), Throws(Script::kPreValidate), Returns(0)},
       kPreMount + kFailed,
       -1,
       {"A.PreValidate", "B.PreValidate", "A.PostValidate", "B.PostValidate", "C.PostValidate"}},
      {"throwing PostValidates after passing checks: one FAILED line",
       {Returns(0), Throws(Script::kPostValidate), Throws(Script::kPostValidate)},
       kPreMount + Line("A") + kOk + Line("B") + kOk + Line("C") + kOk + kFailed,
       -1,
       kAllThree},
      {"a throwing PostValidate after a failure writes nothing",
       {Returns(-1), Returns(0), Throws(Script::kPostValidate)},
       kPreMount + Line("A") + kFailed + Line("B") + kOk + Line("C") + kOk,
       -1,
       kAllThree},
      {"an Error line fails a run whose checks passed",
       {LogsError(), Returns(0), Returns(0)},
       kPreMount + Line("A") + "A found a fault\n" + kOk + Line("B") + kOk + Line("C") + kOk,
       -1,
       kAllThree},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset deletes the previous row's checks, so it comes before the clearing: plugins_ then
    // drops pointers that no longer hold, and anything the checks write to the journal while being
    // deleted is gone too.
    manager_.Reset();
    plugins_.clear();
    journal_.clear();
    log_.Clear();
    AddPreMount(c.scripts);

    EXPECT_EQ(manager_.ValidatePreMount(), c.result);
    EXPECT_EQ(Report(), c.report);
    EXPECT_EQ(manager_.Failed(), c.result != 0);
    journal_.erase(std::remove(journal_.begin(), journal_.end(), "A.deleted"), journal_.end());
    EXPECT_EQ(journal_, c.journal);
  }
}

TEST_F(ValidationRunTest, OnlyTheFailedLineIsAnError) {
  AddPreMount({Returns(0), Returns(-1)});
  manager_.ValidatePreMount();
  std::vector<Log::MsgType> types;
  for (const auto& m : Messages()) types.push_back(m.type);
  // The entries are the banner, A's line, A's OK, B's line and B's FAILED.
  EXPECT_EQ(types, (std::vector<Log::MsgType>{Log::Untyped, Log::Untyped, Log::Untyped,
                                              Log::Untyped, Log::Error}));
}

TEST_F(ValidationRunTest, FailureIsStickyAndChecksRunAgain) {
  AddPreMount({Returns(-1)});
  EXPECT_EQ(manager_.ValidatePreMount(), -1);
  manager_.Reset();
  EXPECT_FALSE(manager_.Failed());
  // plugins_ was not cleared after Reset, so these two are named B and C, and the count below
  // looks for B.
  AddPreMount({Returns(-1), Returns(0)});
  EXPECT_EQ(manager_.ValidatePreMount(), -1);
  EXPECT_EQ(manager_.ValidatePreMount(), -1);
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "B.Validate"), 2);
  journal_.clear();
  manager_.Reset();
  AddPreMount({Returns(0)});
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_FALSE(manager_.Failed());

  // A passing run after a failed one leaves the flag set.
  manager_.Reset();
  // The check passes both times by its result; only the Error logged in the first run fails that
  // run. Each run has an error counter of its own, so the second starts from zero and returns 0.
  bool firstRun = true;
  Script failsOnce;
  failsOnce.during = [&firstRun] {
    if (firstRun) Log::Singleton::Instance() << Log::Error << "only the first time\n";
    firstRun = false;
  };
  AddPreMount({failsOnce});
  EXPECT_EQ(manager_.ValidatePreMount(), -1);
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_TRUE(manager_.Failed());
}

TEST_F(ValidationRunTest, EachStageRunsItsOwnChecksUnderItsBanner) {
  manager_.AddPostMountValidation(new ScriptedPlugin(&manager_, "P", Script(), &journal_));
  manager_.AddUnMountValidation(new ScriptedPlugin(&manager_, "U", Script(), &journal_));
  // This stage has no check, so its section is the banner alone. The null instances below are
  // allowed: Validate then leaves its data-model pointers as they are until the run ends.
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), 0);
  EXPECT_EQ(manager_.ValidateUnMount(kel4::KELPtr<kel4::IKELInstance>()), 0);
  EXPECT_EQ(Report(), kPreMount + kPostMount + Line("P") + kOk + kUnMount + Line("U") + kOk);
}

struct ProgressCase {
  const char* what;
  std::vector<Script> scripts;
  std::vector<std::string> events;
};

// taskCount is what the check announces, progress the units it fires one after another. The two
// need not agree: {10, 20} out of 100 leaves 70 for the top-up.
Script Reports(int taskCount, std::vector<int> progress) {
  Script s;
  s.taskCount = taskCount;
  s.progress = std::move(progress);
  return s;
}

constexpr int kMaxInt = std::numeric_limits<int>::max();
const std::string kMax = std::to_string(kMaxInt);

TEST_F(ValidationRunTest, ProgressAddsUpAndIsToppedUpAfterEachCheck) {
  // Five units of 40 are reported before the failure; the failed check still gets the other 35.
  Script failing = Reports(40, {5});
  failing.result = -1;
  // The exception leaves the loop before the top-up: after progress 5, neither the missing 35
  // units nor the second check's 10 come.
  Script throwing = Reports(40, {5});
  throwing.throws = Script::kValidate;
  // With 100 and 50 announced, reports of 10 and 20 give 10 and 30, the top-ups 100 and 150. A
  // report of 120 needs no top-up, so the second check's 50 lead to 170, past the announced 150.
  // In the row reporting beyond the largest int, four progress events come: three reports, no
  // top-up for the check of 10 units, and one for the other check.
  const ProgressCase cases[] = {
      {"no checks", {}, {"start 0", "end"}},
      {"a check reporting part of its units is topped up",
       {Reports(100, {10, 20}), Reports(50, {})},
       {"start 150", "progress 10", "progress 30", "progress 100", "progress 150", "end"}},
      {"a check reporting more than its units is not clipped",
       {Reports(100, {120}), Reports(50, {})},
       {"start 150", "progress 120", "progress 170", "end"}},
      {"a failed check is topped up too",
       {failing, Reports(10, {10})},
       {"start 50", "progress 5", "progress 40", "progress 50", "end"}},
      {"a throwing check ends the top-ups",
       {throwing, Reports(10, {10})},
       {"start 50", "progress 5", "end"}},
      {"task counts summing past the largest int are held at it",
       {Reports(kMaxInt, {}), Reports(kMaxInt, {}), Reports(1, {})},
       {"start " + kMax, "progress " + kMax, "progress " + kMax, "progress " + kMax, "end"}},
      {"progress past the largest int is held at it",
       {Reports(10, {kMaxInt, 5, kMaxInt}), Reports(kMaxInt, {})},
       {"start " + kMax, "progress " + kMax, "progress " + kMax, "progress " + kMax,
        "progress " + kMax, "end"}},
      {"a throwing PreValidate: no start, yet an end", {Throws(Script::kPreValidate)}, {"end"}},
      {"a throwing GetTaskCount: no start, yet an end",
       {Reports(10, {}), Throws(Script::kGetTaskCount)},
       {"end"}},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.what);
    manager_.Reset();
    journal_.clear();
    plugins_.clear();
    CValidationManager::ValidationStage mask = CValidationManager::PreMount;
    manager_.EnableProgressReporting(mask);
    Listener listener(manager_);
    AddPreMount(c.scripts);
    manager_.ValidatePreMount();
    EXPECT_EQ(listener.events, c.events);
    // Every check was unsubscribed, also those subscribed before a failure.
    for (ScriptedPlugin* plugin : plugins_) plugin->FireProgress(1);
    EXPECT_EQ(listener.events, c.events);
    // Reset keeps the events' callbacks and manager_ outlives this row's listener, so without the
    // removal the next run would call a destroyed object. Each callback is built again from the
    // same method and object as the one added.
    manager_.OnStart().Remove(kel4::MakeCallback(&Listener::Start, &listener));
    manager_.OnProgress().Remove(kel4::MakeCallback(&Listener::Progress, &listener));
    manager_.OnEnd().Remove(kel4::MakeCallback(&Listener::End, &listener));
  }
}

TEST_F(ValidationRunTest, ChecksAreUnsubscribedWhenTheRunEnds) {
  manager_.EnableProgressReporting(CValidationManager::PreMount);
  Listener listener(manager_);
  AddPreMount({Reports(10, {})});
  manager_.ValidatePreMount();
  listener.events.clear();
  plugins_[0]->FireProgress(7);
  EXPECT_TRUE(listener.events.empty());
}

// Does what a host may do from its callbacks during a run: records the manager's
// events, as Listener does, and calls act the first time the event named when comes.
class Host {
 public:
  Host(CValidationManager& manager, std::string when, std::function<void()> act)
      : manager_(manager), when_(std::move(when)), act_(std::move(act)) {
    manager_.OnStart().Add(kel4::MakeCallback(&Host::Start, this));
    manager_.OnProgress().Add(kel4::MakeCallback(&Host::Progress, this));
    manager_.OnEnd().Add(kel4::MakeCallback(&Host::End, this));
  }
  ~Host() {
    manager_.OnStart().Remove(kel4::MakeCallback(&Host::Start, this));
    manager_.OnProgress().Remove(kel4::MakeCallback(&Host::Progress, this));
    manager_.OnEnd().Remove(kel4::MakeCallback(&Host::End, this));
  }
  void Start(int total) { Note("start " + std::to_string(total)); }
  void Progress(int done) { Note("progress " + std::to_string(done)); }
  void End() { Note("end"); }

  std::vector<std::string> events;

 private:
  void Note(const std::string& event) {
    events.push_back(event);
    if (event == when_ && !acted_) {
      acted_ = true;
      act_();
    }
  }

  CValidationManager& manager_;
  std::string when_;
  std::function<void()> act_;
  bool acted_ = false;
};

// A reset during a run, from a host's callback or from a check, ends the run failed:
// no check is validated after it, every check still gets its PostValidate, and the
// checks are deleted once the run is over, not while one of them is at work or firing.
TEST_F(ValidationRunTest, AResetDuringARunEndsItFailedAndDeletesTheChecksAfterIt) {
  const std::vector<std::string> before = {"A.PreValidate",  "B.PreValidate",  "C.PreValidate",
                                           "A.GetTaskCount", "B.GetTaskCount", "C.GetTaskCount"};
  const std::vector<std::string> after = {"A.PostValidate", "B.PostValidate", "C.PostValidate",
                                          "A.deleted",      "B.deleted",      "C.deleted"};
  const auto calls = [&](std::vector<std::string> validated) {
    validated.insert(validated.begin(), before.begin(), before.end());
    validated.insert(validated.end(), after.begin(), after.end());
    return validated;
  };
  const struct {
    const char* what;
    std::string when;  // the event at which the host resets; "B" for B's own Validate
    std::string report;
    std::vector<std::string> events;
    std::vector<std::string> journal;
  } cases[] = {
      {"at the start", "start 30", kPreMount + kFailed, {"start 30", "end"}, calls({})},
      {"at the first check's progress, while its event fires",
       "progress 5",
       kPreMount + Line("A") + kOk + kFailed,
       {"start 30", "progress 5", "progress 10", "end"},
       calls({"A.Validate"})},
      {"from a check's Validate",
       "B",
       kPreMount + Line("A") + kOk + Line("B") + kOk + kFailed,
       {"start 30", "progress 5", "progress 10", "progress 15", "progress 20", "end"},
       calls({"A.Validate", "B.Validate"})},
      {"at the end",
       "end",
       kPreMount + Line("A") + kOk + Line("B") + kOk + Line("C") + kOk + kFailed,
       {"start 30", "progress 5", "progress 10", "progress 15", "progress 20", "progress 30",
        "end"},
       calls({"A.Validate", "B.Validate", "C.Validate"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    manager_.Reset();
    plugins_.clear();
    journal_.clear();
    log_.Clear();
    manager_.EnableProgressReporting(CValidationManager::PreMount);
    const auto reset = [this] { manager_.Reset(); };
    Host host(manager_, c.when, reset);
    Script b = Reports(10, {5});
    if (c.when == "B") b.during = reset;
    AddPreMount({Reports(10, {5}), b, Reports(10, {})});

    EXPECT_EQ(manager_.ValidatePreMount(), -1);
    EXPECT_TRUE(manager_.Failed());
    EXPECT_EQ(Report(), c.report);
    EXPECT_EQ(host.events, c.events);
    EXPECT_EQ(journal_, c.journal);
    // The manager holds no check any more.
    log_.Clear();
    EXPECT_EQ(manager_.ValidatePreMount(), 0);
    EXPECT_EQ(Report(), kPreMount);
  }
}

// Runs do not nest: a run started during a run, of any stage, or by a copy that shares
// the checks at work, does nothing and fails; the run going on goes on as it would have.
TEST_F(ValidationRunTest, ARunStartedDuringARunIsRefused) {
  manager_.EnableProgressReporting(CValidationManager::ValidationStage(
      CValidationManager::PreMount | CValidationManager::PostMount | CValidationManager::UnMount));
  manager_.AddPostMountValidation(new ScriptedPlugin(&manager_, "P", Script(), &journal_));
  manager_.AddUnMountValidation(new ScriptedPlugin(&manager_, "U", Script(), &journal_));
  std::vector<int> nested;
  const kel4::KELPtr<kel4::IKELInstance> none;
  const auto runAll = [&] {
    nested.push_back(manager_.ValidatePreMount());
    nested.push_back(manager_.ValidatePostMount(none));
    nested.push_back(manager_.ValidateUnMount(none));
    CValidationManager copy(manager_);
    nested.push_back(copy.ValidatePreMount());
  };
  Host host(manager_, "progress 5", runAll);
  Script b;
  b.during = runAll;
  AddPreMount({Reports(10, {5}), b});

  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_EQ(nested, std::vector<int>(8, -1));
  EXPECT_TRUE(manager_.Failed());
  EXPECT_EQ(Report(), kPreMount + Line("A") + kOk + Line("B") + kOk);
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"start 10", "progress 5", "progress 10", "end"}));
  EXPECT_EQ(journal_, (std::vector<std::string>{"A.PreValidate", "B.PreValidate",
                                                "A.GetTaskCount", "B.GetTaskCount", "A.Validate",
                                                "B.Validate", "A.PostValidate",
                                                "B.PostValidate"}));
}

// A check registered during a run takes no part in it, and runs from the next run on.
TEST_F(ValidationRunTest, ACheckAddedDuringARunRunsFromTheNextRun) {
  Script a;
  a.during = [this] { AddPreMount({Script()}); };
  AddPreMount({a, Script()});
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_EQ(journal_, (std::vector<std::string>{"A.PreValidate", "B.PreValidate", "A.Validate",
                                                "B.Validate", "A.PostValidate",
                                                "B.PostValidate"}));
  journal_.clear();
  log_.Clear();
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_EQ(Report(), kPreMount + Line("A") + kOk + Line("B") + kOk + Line("C") + kOk);
}

TEST_F(ValidationRunTest, WithoutTheStageBitThereIsNoProgress) {
  // The mask is 2 | 4 = 6, and 6 & PreMount (1) is 0. The OR yields an int, hence the conversion
  // back to the enum.
  manager_.EnableProgressReporting(CValidationManager::ValidationStage(
      CValidationManager::PostMount | CValidationManager::UnMount));
  Listener listener(manager_);
  AddPreMount({Reports(10, {3})});
  // The check's own event still reaches other subscribers.
  std::vector<std::string> own;
  struct OwnListener {
    std::vector<std::string>* events;
    void Progress(int units) { events->push_back("own " + std::to_string(units)); }
  } ownListener{&own};
  plugins_[0]->OnProgress().Add(kel4::MakeCallback(&OwnListener::Progress, &ownListener));

  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(own, std::vector<std::string>{"own 3"});
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), "A.GetTaskCount"), 0);
}

TEST_F(ValidationRunTest, APostMountRunHoldsItsInstanceAndManagerOnlyWhileItRuns) {
  kel4::KELPtr<kel4::IKELInstance> instance = kel4::standin::CreateInstance({});
  const kel4::KELPtr<kel4::IDataModelMgr> expected = kel4::IDataModelMgr::GetMgr(instance);
  // Without this, a null expected could equal a null GetManager() and the comparison inside the
  // run would prove nothing.
  ASSERT_TRUE(expected);
  Script s;
  bool seen = false;
  // The comparison is made from inside the run, because both pointers are null again by the time
  // ValidatePostMount returns.
  s.during = [&] {
    seen = manager_.GetKELInstance() == instance && manager_.GetManager() == expected;
  };
  manager_.AddPostMountValidation(new ScriptedPlugin(&manager_, "A", s, &journal_));

  EXPECT_EQ(manager_.ValidatePostMount(instance), 0);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(manager_.GetKELInstance());
  EXPECT_FALSE(manager_.GetManager());
}

TEST_F(ValidationRunTest, WithoutAnInstanceARunKeepsWhatTheHostSetUntilItEnds) {
  kel4::KELPtr<kel4::IKELInstance> instance = kel4::standin::CreateInstance({});
  const kel4::KELPtr<kel4::IDataModelMgr> hosts = kel4::IDataModelMgr::GetMgr(instance);
  bool seen = false;
  Script s;
  // GetKELInstance() must stay null: Validate takes over an instance and looks up its manager only
  // when it is given one.
  s.during = [&] { seen = manager_.GetManager() == hosts && !manager_.GetKELInstance(); };
  manager_.AddPreMountValidation(new ScriptedPlugin(&manager_, "A", s, &journal_));
  manager_.AddPostMountValidation(new ScriptedPlugin(&manager_, "B", s, &journal_));

  // GetManager returns a reference, so the host can set the pointer itself. The run clears it at
  // its end, which is why it is set anew before the second run.
  manager_.GetManager() = hosts;
  EXPECT_EQ(manager_.ValidatePreMount(), 0);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(manager_.GetManager());

  seen = false;
  manager_.GetManager() = hosts;
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), 0);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(manager_.GetManager());
}

TEST_F(ValidationRunTest, ChecksQuietNullPointerReportsDuringPostValidate) {
  Script s;
  bool quiet = false;
  manager_.AddPreMountValidation(new ScriptedPlugin(&manager_, "A", s, &journal_));
  struct Probe : kel4::IValidationPlugin {
    using IValidationPlugin::IValidationPlugin;
    bool* quiet;
    int GetTaskCount() override { return 0; }
    int Validate() override { return 0; }
    void PostValidate() override {
      *quiet = kel4::DisableErrorReportingGuard::IsErrorReportingDisabled();
    }
  };
  Probe* probe = new Probe(&manager_);
  probe->quiet = &quiet;
  manager_.AddPreMountValidation(probe);
  manager_.ValidatePreMount();
  EXPECT_TRUE(quiet);
  // The guard in Validate lives only for one PostValidate call, so reporting is on again after the
  // run.
  EXPECT_FALSE(kel4::DisableErrorReportingGuard::IsErrorReportingDisabled());
}

}  // namespace
