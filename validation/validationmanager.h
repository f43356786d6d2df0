// CValidationManager: validates a database at three moments, before mounting
// (pre-mount), after mounting (post-mount) and when unmounting (un-mount).
//
// The host registers checks (IValidationPlugin) for each stage and runs a stage; the
// run writes its section of the report through the logging library, calls the checks
// in registration order, and returns 0 when it passed. Any failed run, and any failed
// mount report, sets the sticky Failed() flag until Reset.
//
// NotifyBeginMount and NotifyEndMount frame the host's own mounting in the report:
// every Error message logged in between, by anyone (runs included), fails the mount
// verdict.
//
// Ownership: the manager owns the checks registered with it, and its open mount
// report. A stage lists a check once: registering it again in that stage changes
// nothing; a check registered in several stages runs in each. Copies of a manager
// (made by copy construction or assignment) share its checks and its mount report
// with it: whatever one manager holds when it is copied, the two hold together, and
// the last of them to let go of it (Reset, NotifyEndMount for the mount report,
// assignment, destruction) deletes it, once. Nothing else is shared: a check
// registered with two managers that do not share it (two unrelated managers, or a
// manager and its copy each registering it after the copy was made) is deleted by
// each, which is the host's error, as deleting a registered check is.
//
// During a run the manager holds the run's data-model instance and manager
// (GetKELInstance, GetManager), and every check it runs names it as its manager
// (IValidationPlugin::GetManager), also a check that this manager shares with a copy;
// when the run ends, by return or by exception, each check names again the manager
// it named before. Between runs the instance and manager are null unless the host
// sets them.
//
// During a run, its checks and the callbacks of the events it fires may call on the
// manager. A run works on the checks its stage listed when it began, and holds them
// until it ends: a check registered meanwhile takes part from the next run on, and
// one that the manager lets go of meanwhile is deleted once the run is over. Reset
// during a run ends it failed: no check is validated after the reset, every check
// still gets its PostValidate, and the run returns -1 (or the non-zero result of a
// check that failed before) with a FAILED line unless one was written, so Failed()
// is true after it. Runs do not nest: a run started during a run of this manager, or
// during a run of any check it would call (as a copy sharing the check has it), does
// nothing and returns -1, and sets Failed().
//
// During a run a host may not destroy the manager or assign to it, delete a check it
// holds, or add or remove callbacks of an event from a callback that this event is
// calling (see iEvent); each is the host's error.
//
// Everything runs on the host's thread.
#ifndef VALIDATION_VALIDATIONMANAGER_H_
#define VALIDATION_VALIDATIONMANAGER_H_

#include <memory>
#include <vector>

#include "kel/base/cvector.h"
#include "kel/base/event.h"
#include "kel/base/kelptr.h"
#include "kel/datamodelmgr.h"
#include "kel/kelhandle.h"
#include "kel/kelinstance.h"
#include "validation/export.h"
#include "validation/notifiesprogress.h"
#include "validation/scopedlogerrorcounter.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CValidationManager final : public iNotifiesProgress {
 public:
  // Stage bits; a progress mask is an OR of them.
  enum ValidationStage { PreMount = 1, PostMount = 2, UnMount = 4 };

  CValidationManager();
  CValidationManager(const CValidationManager& other);
  CValidationManager& operator=(const CValidationManager& other);
  ~CValidationManager();

  // Register plugin (made with new, not null) for a stage, unless the stage lists it
  // already.
  void AddPreMountValidation(IValidationPlugin* plugin);
  void AddPostMountValidation(IValidationPlugin* plugin);
  void AddUnMountValidation(IValidationPlugin* plugin);

  // Runs of the stages in mask report progress through the events; 0 turns it off.
  void EnableProgressReporting(ValidationStage mask);

  // One run of a stage: 0 when it passed; else -1 or the first non-zero result of a
  // check. A pre-mount run has no instance.
  int ValidatePreMount();
  int ValidatePostMount(KELPtr<IKELInstance> instance);
  int ValidateUnMount(KELPtr<IKELInstance> instance);

  // Opens the mount report: its banner, and a count of every Error logged from now.
  void NotifyBeginMount();
  // Closes it with the host's verdict on its mount: OK (0) when mounted is true and
  // nothing was counted, else FAILED (-1).
  int NotifyEndMount(bool mounted);

  // Whether any run or mount report failed since construction or Reset.
  bool Failed() const;
  // Lets go of every check and of the open mount report, and clears Failed(). The
  // progress mask and the events' callbacks stay.
  void Reset();

  // Writes the dump block of one database object to the report.
  void DumpDBObjectInfo(KELHandle<IDbObject>& object);

  KELPtr<IDataModelMgr>& GetManager();
  KELPtr<IKELInstance>& GetKELInstance();

  iEvent<int>& OnStart() override;
  iEvent<int>& OnProgress() override;
  iEvent<void>& OnError() override;
  iEvent<void>& OnEnd() override;

 private:
  using PluginList = CVector<IValidationPlugin*>;
  // The shares of ownership of one stage's checks, parallel to its list.
  using Owners = std::vector<std::shared_ptr<IValidationPlugin>>;

  void Register(PluginList& list, Owners& owners, IValidationPlugin* plugin);
  static void Release(PluginList& list, Owners& owners);

  int Validate(const PluginList& list, const Owners& owners, KELPtr<IKELInstance> instance,
               ValidationStage stage);
  void OnPluginProgress(int units);

  PluginList preMount_;
  PluginList postMount_;
  PluginList unMount_;
  KELPtr<IDataModelMgr> dataModelMgr_;
  KELPtr<IKELInstance> instance_;
  std::shared_ptr<ScopedLogErrorCounter> mountCounter_;
  bool failed_ = false;
  ValidationStage progressMask_ = ValidationStage(0);
  int taskTotal_ = 0;
  int pluginTasksDone_ = 0;
  int tasksDone_ = 0;
  Event<int> onStart_;
  Event<void> onError_;
  Event<void> onEnd_;
  Event<int> onProgress_;
  Owners preMountOwners_;
  Owners postMountOwners_;
  Owners unMountOwners_;

  // Where this manager's run stands; a copy starts with no run going on, and
  // assignment leaves the target's as it is.
  struct RunState {
    bool running = false;
    bool reset = false;  // Reset was called during the run
    RunState() = default;
    RunState(const RunState&) {}
    RunState& operator=(const RunState&) { return *this; }
  };
  RunState run_;
};

}  // namespace kel4

#endif  // VALIDATION_VALIDATIONMANAGER_H_
