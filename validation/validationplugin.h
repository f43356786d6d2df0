// IValidationPlugin: the base of every check.
//
// A check holds a name and a description that the report shows, a pointer to the
// validation manager it is registered with (not owned; during a run of a copy of
// that manager it names the copy), and a progress event. The host creates a check
// with new and registers it with its manager, which owns it from then on. A run
// drives the check through its virtual operations:
//
//   PreValidate    every check of the stage, before any Validate; gather work here.
//   GetTaskCount   once, only in a run that reports progress: the task units that
//                  Validate will report.
//   Validate       once: 0 passed, anything else failed. It may throw; the run then
//                  fails and validates no further check.
//   PostValidate   every check of the stage at the end of the run, also when its
//                  Validate was not reached; release what PreValidate gathered.
//
// While it works, a check fires its progress event with the task units it has just
// completed (increments, not totals). Checks run on the host's thread.
#ifndef VALIDATION_VALIDATIONPLUGIN_H_
#define VALIDATION_VALIDATIONPLUGIN_H_

#include <string>

#include "kel/base/event.h"
#include "validation/export.h"

namespace kel4 {

class CValidationManager;

class KELVALIDATION_API IValidationPlugin {
 public:
  // A check with an empty name and description, run by manager.
  explicit IValidationPlugin(CValidationManager* manager);
  // The copy's progress event calls the same callbacks as other's.
  IValidationPlugin(const IValidationPlugin& other);
  IValidationPlugin& operator=(const IValidationPlugin& other);
  virtual ~IValidationPlugin();

  virtual void PreValidate();
  virtual int GetTaskCount() = 0;
  virtual int Validate() = 0;
  virtual void PostValidate();

  std::string& GetName();
  std::string& GetDescription();
  CValidationManager* GetManager();
  // The progress event, for adding and removing callbacks.
  iEvent<int>& OnProgress();

 protected:
  // During a run, manager_ is the manager that runs the check.
  friend class RunningManager;

  std::string name_;
  std::string description_;
  CValidationManager* manager_;
  Event<int> progress_;
};

}  // namespace kel4

#endif  // VALIDATION_VALIDATIONPLUGIN_H_
