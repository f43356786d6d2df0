#include "validation/validationmanager.h"

#include <algorithm>
#include <utility>

#include "kel/exbase.h"
#include "log/logmanager.h"
#include "validation/reportlines.h"
#include "validation/taskunits.h"

namespace kel4 {
namespace {

const char* Banner(CValidationManager::ValidationStage stage) {
  switch (stage) {
    case CValidationManager::PreMount:
      return report::kPreMountBanner;
    case CValidationManager::PostMount:
      return report::kPostMountBanner;
    case CValidationManager::UnMount:
      return report::kUnMountBanner;
  }
  return "";
}

// What deletes a registered check, shared by every manager that holds the check (a
// copy of its manager, another stage of it): it also tells whether the check is at
// work in a run, which it takes part in one at a time.
struct CheckOwner {
  bool atWork = false;
  void operator()(IValidationPlugin* plugin) const { delete plugin; }
};

bool& AtWork(const std::shared_ptr<IValidationPlugin>& owner) {
  return std::get_deleter<CheckOwner>(owner)->atWork;
}

bool AnyAtWork(const std::vector<std::shared_ptr<IValidationPlugin>>& owners) {
  return std::any_of(owners.begin(), owners.end(), AtWork);
}

// The checks of one run: a list of its own and a share of each check, so that what a
// check or a callback does to the manager during the run (Reset, registering, letting
// go of a check) neither changes the run's checks nor deletes one while the run may
// still call it. When the run is over, each check that nothing else holds any more is
// deleted, first to last.
class RunChecks {
 public:
  RunChecks(const CVector<IValidationPlugin*>& list,
            const std::vector<std::shared_ptr<IValidationPlugin>>& owners)
      : list_(list), owners_(owners) {}
  ~RunChecks() {
    for (std::shared_ptr<IValidationPlugin>& owner : owners_) owner.reset();
  }
  RunChecks(const RunChecks&) = delete;
  RunChecks& operator=(const RunChecks&) = delete;

  const CVector<IValidationPlugin*>& List() const { return list_; }
  const std::vector<std::shared_ptr<IValidationPlugin>>& Owners() const { return owners_; }

 private:
  const CVector<IValidationPlugin*> list_;
  std::vector<std::shared_ptr<IValidationPlugin>> owners_;
};

}  // namespace

// For its lifetime, the checks of a run are at work, and each names the running
// manager, which may be a copy of the one the check was made with; then each names
// again what it named.
class RunningManager {
 public:
  RunningManager(const RunChecks& checks, CValidationManager* manager) : checks_(checks) {
    // Room first, so that nothing throws once a check names this manager.
    const CVector<IValidationPlugin*>& plugins = checks.List();
    before_.reserve(plugins.Size());
    for (std::size_t i = 0; i < plugins.Size(); ++i) {
      before_.push_back(plugins[i]->manager_);
      plugins[i]->manager_ = manager;
    }
    for (const std::shared_ptr<IValidationPlugin>& owner : checks.Owners()) AtWork(owner) = true;
  }
  ~RunningManager() {
    const CVector<IValidationPlugin*>& plugins = checks_.List();
    for (std::size_t i = 0; i < before_.size(); ++i) plugins[i]->manager_ = before_[i];
    for (const std::shared_ptr<IValidationPlugin>& owner : checks_.Owners()) AtWork(owner) = false;
  }
  RunningManager(const RunningManager&) = delete;
  RunningManager& operator=(const RunningManager&) = delete;

 private:
  const RunChecks& checks_;
  std::vector<CValidationManager*> before_;
};

CValidationManager::CValidationManager() = default;

CValidationManager::CValidationManager(const CValidationManager& other) = default;

CValidationManager& CValidationManager::operator=(const CValidationManager& other) = default;

// Reset deletes the checks in stage and registration order while the manager's other members still
// exist.
CValidationManager::~CValidationManager() { Reset(); }

void CValidationManager::Register(PluginList& list, Owners& owners, IValidationPlugin* plugin) {
  // A stage lists a check once; one listed in several stages shares one owner, so
  // that it is deleted once.
  for (const std::shared_ptr<IValidationPlugin>& each : owners) {
    if (each.get() == plugin) return;
  }
  std::shared_ptr<IValidationPlugin> owner;
  for (const Owners* stage : {&preMountOwners_, &postMountOwners_, &unMountOwners_}) {
    for (const std::shared_ptr<IValidationPlugin>& each : *stage) {
      if (each.get() == plugin) owner = each;
    }
  }
  if (owner == nullptr) owner.reset(plugin, CheckOwner());
  owners.push_back(owner);
  list.PushBack(plugin);
}

void CValidationManager::Release(PluginList& list, Owners& owners) {
  // First to last: each check this manager was the last to hold is deleted now.
  for (std::shared_ptr<IValidationPlugin>& owner : owners) owner.reset();
  owners.clear();
  list.Clear();
}

void CValidationManager::AddPreMountValidation(IValidationPlugin* plugin) {
  Register(preMount_, preMountOwners_, plugin);
}

void CValidationManager::AddPostMountValidation(IValidationPlugin* plugin) {
  Register(postMount_, postMountOwners_, plugin);
}

void CValidationManager::AddUnMountValidation(IValidationPlugin* plugin) {
  Register(unMount_, unMountOwners_, plugin);
}

void CValidationManager::EnableProgressReporting(ValidationStage mask) { progressMask_ = mask; }

int CValidationManager::ValidatePreMount() {
  return Validate(preMount_, preMountOwners_, KELPtr<IKELInstance>(), PreMount);
}

int CValidationManager::ValidatePostMount(KELPtr<IKELInstance> instance) {
  return Validate(postMount_, postMountOwners_, instance, PostMount);
}

int CValidationManager::ValidateUnMount(KELPtr<IKELInstance> instance) {
  return Validate(unMount_, unMountOwners_, instance, UnMount);
}

int CValidationManager::Validate(const PluginList& list, const Owners& owners,
                                 KELPtr<IKELInstance> instance, ValidationStage stage) {
  if (run_.running || AnyAtWork(owners)) {
    failed_ = true;
    return -1;
  }
  // Set up before anything can call back into the manager; undone however the run ends.
  struct Going {
    explicit Going(RunState& run) : run(run) {
      run.running = true;
      run.reset = false;
    }
    ~Going() { run.running = false; }
    RunState& run;
  } const going(run_);
  const RunChecks checks(list, owners);
  const PluginList& plugins = checks.List();
  const RunningManager running(checks, this);

  ScopedLogErrorCounter errors;
  if (instance) {
    instance_ = instance;
    dataModelMgr_ = IDataModelMgr::GetMgr(instance_);
  }
  int result = 0;
  // A reset during the run fails it, with a FAILED line unless a check's came first.
  const auto failIfReset = [this, &result] {
    if (run_.reset && result == 0) {
      report::WriteFailed();
      result = -1;
    }
  };
  Log::Singleton::Instance() << Banner(stage) << "\n";

  const int n = static_cast<int>(plugins.Size());
  // Read once, so that a callback changing the mask cannot split the run's set-up
  // from its top-ups and tear-down.
  const bool reportsProgress = (progressMask_ & stage) != 0;
  try {
    for (int i = 0; i < n; ++i) plugins[i]->PreValidate();

    taskTotal_ = 0;
    tasksDone_ = 0;
    std::vector<int> taskCounts;
    if (reportsProgress) {
      for (int i = 0; i < n; ++i) {
        taskCounts.push_back(plugins[i]->GetTaskCount());
        taskTotal_ = AddTaskUnits(taskTotal_, taskCounts.back());
        plugins[i]->OnProgress().Add(MakeCallback(&CValidationManager::OnPluginProgress, this));
      }
      onStart_.Fire(taskTotal_);
    }

    for (int i = 0; i < n && !run_.reset; ++i) {
      IValidationPlugin& plugin = *plugins[i];
      pluginTasksDone_ = 0;
      Log::Singleton::Instance() << plugin.GetName() << ": " << plugin.GetDescription() << "\n";
      const int r = plugin.Validate();
      if (r == 0) {
        report::WriteOk();
      } else {
        report::WriteFailed();
      }
      if (result == 0) result = r;
      if (reportsProgress && pluginTasksDone_ < taskCounts[i]) {
        tasksDone_ = AddTaskUnits(tasksDone_, 0LL + taskCounts[i] - pluginTasksDone_);
        onProgress_.Fire(tasksDone_);
      }
    }
  } catch (...) {
    report::WriteFailed();
    result = -1;
  }
  failIfReset();

  for (int i = 0; i < n; ++i) {
    try {
      DisableErrorReportingGuard quiet;
      plugins[i]->PostValidate();
    } catch (...) {
      if (result == 0) {
        report::WriteFailed();
        result = -1;
      }
    }
  }

  if (reportsProgress) {
    for (std::size_t i = 0; i < plugins.Size(); ++i) {
      plugins[i]->OnProgress().Remove(MakeCallback(&CValidationManager::OnPluginProgress, this));
    }
    onEnd_.Fire();
  }
  failIfReset();

  dataModelMgr_.Reset(nullptr);
  instance_.Reset(nullptr);
  if (result == 0 && errors.Errors() > 0) result = -1;
  failed_ = failed_ || result != 0;
  return result;
}

void CValidationManager::OnPluginProgress(int units) {
  tasksDone_ = AddTaskUnits(tasksDone_, units);
  pluginTasksDone_ = AddTaskUnits(pluginTasksDone_, units);
  onProgress_.Fire(tasksDone_);
}

void CValidationManager::NotifyBeginMount() {
  mountCounter_.reset();
  mountCounter_ = std::make_shared<ScopedLogErrorCounter>();
  Log::Singleton::Instance() << report::kMountBanner;
}

int CValidationManager::NotifyEndMount(bool mounted) {
  // Without an open mount report nothing was counted: the host's verdict stands.
  const bool errors = mountCounter_ != nullptr && mountCounter_->Errors() != 0;
  int result = 0;
  if (mounted && !errors) {
    report::WriteOk();
  } else {
    report::WriteFailed();
    result = -1;
  }
  mountCounter_.reset();
  failed_ = failed_ || result != 0;
  return result;
}

bool CValidationManager::Failed() const { return failed_; }

void CValidationManager::Reset() {
  if (run_.running) run_.reset = true;
  failed_ = false;
  Release(preMount_, preMountOwners_);
  Release(postMount_, postMountOwners_);
  Release(unMount_, unMountOwners_);
  mountCounter_.reset();
}

KELPtr<IDataModelMgr>& CValidationManager::GetManager() { return dataModelMgr_; }

KELPtr<IKELInstance>& CValidationManager::GetKELInstance() { return instance_; }

iEvent<int>& CValidationManager::OnStart() { return onStart_; }

iEvent<int>& CValidationManager::OnProgress() { return onProgress_; }

iEvent<void>& CValidationManager::OnError() { return onError_; }

iEvent<void>& CValidationManager::OnEnd() { return onEnd_; }

}  // namespace kel4
