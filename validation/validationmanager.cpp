/*
 * Runs the checks of a stage and turns their results, exceptions and logged errors into a report
 * and one return value. The public run methods hand their stage's list to one private Validate,
 * and its outcome feeds the sticky failed_. Each stage keeps two parallel lists: raw pointers that
 * a run walks, and shared owners that decide when a check is deleted. While a run reports
 * progress, the checks' events come back through OnPluginProgress into the counters that the
 * top-ups use. The mount report stands apart, with an error counter of its own, and shares only
 * failed_.
 */
#include "validation/validationmanager.h"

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

}  // namespace

// For its lifetime, each check of a run names the running manager, which may be a
// copy of the one the check was made with; then each names again what it named.
class RunningManager {
 public:
  RunningManager(const CVector<IValidationPlugin*>& plugins, CValidationManager* manager)
      : plugins_(plugins) {
    for (std::size_t i = 0; i < plugins_.Size(); ++i) {
      before_.push_back(plugins_[i]->manager_);
      plugins_[i]->manager_ = manager;
    }
  }
  ~RunningManager() {
    for (std::size_t i = 0; i < before_.size(); ++i) plugins_[i]->manager_ = before_[i];
  }
  RunningManager(const RunningManager&) = delete;
  RunningManager& operator=(const RunningManager&) = delete;

 private:
  // Held by reference and matched by index with before_, so the list must not change until the
  // destructor has put the old managers back.
  const CVector<IValidationPlugin*>& plugins_;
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
  // No stage of this manager holds the check yet, so ownership starts here. A second, separate
  // owner for the same pointer would delete it twice.
  if (owner == nullptr) owner.reset(plugin);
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
  return Validate(preMount_, KELPtr<IKELInstance>(), PreMount);
}

int CValidationManager::ValidatePostMount(KELPtr<IKELInstance> instance) {
  return Validate(postMount_, instance, PostMount);
}

int CValidationManager::ValidateUnMount(KELPtr<IKELInstance> instance) {
  return Validate(unMount_, instance, UnMount);
}

int CValidationManager::Validate(const CVector<IValidationPlugin*>& plugins,
                                 KELPtr<IKELInstance> instance, ValidationStage stage) {
  // Made first, so that Errors logged anywhere in the run count, also while the data-model manager
  // is looked up.
  ScopedLogErrorCounter errors;
  if (instance) {
    instance_ = instance;
    dataModelMgr_ = IDataModelMgr::GetMgr(instance_);
  }
  int result = 0;
  Log::Singleton::Instance() << Banner(stage) << "\n";

  const int n = static_cast<int>(plugins.Size());
  // Read once, so that a callback changing the mask cannot split the run's set-up
  // from its top-ups and tear-down.
  const bool reportsProgress = (progressMask_ & stage) != 0;
  // Stands outside the try block, so the checks still name this manager during PostValidate, even
  // after an exception.
  const RunningManager running(plugins, this);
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

    for (int i = 0; i < n; ++i) {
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
      // A check that announced 100 units and reported 30 adds 70 here; one that reported 120 adds
      // nothing. 0LL widens the subtraction, because reported units may be negative and the
      // difference may not fit an int.
      if (reportsProgress && pluginTasksDone_ < taskCounts[i]) {
        tasksDone_ = AddTaskUnits(tasksDone_, 0LL + taskCounts[i] - pluginTasksDone_);
        onProgress_.Fire(tasksDone_);
      }
    }
  } catch (...) {
    report::WriteFailed();
    // Replaces even an earlier non-zero result: 3 becomes -1.
    result = -1;
  }

  for (int i = 0; i < n; ++i) {
    try {
      DisableErrorReportingGuard quiet;
      // Each check gets this call, also one whose PreValidate was never reached, and an exception
      // does not keep the later ones from theirs.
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
      // Runs over all checks, though a failure may have come before some were subscribed. It
      // follows PostValidate, so progress fired there is still passed on.
      plugins[i]->OnProgress().Remove(MakeCallback(&CValidationManager::OnPluginProgress, this));
    }
    onEnd_.Fire();
  }

  dataModelMgr_.Reset(nullptr);
  instance_.Reset(nullptr);
  // Looked at last, so an Error logged by PostValidate or an OnEnd callback counts too. The result
  // changes without a FAILED line.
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
  failed_ = false;
  // A check listed in several stages lives until the last of them lets go of it.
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
