// CChkMigration ("ChkMigration"): when the data model has migration enabled, no
// object may be left that does not use its type's latest version; when migration is
// disabled it reports how many objects would have been migrated. Without a
// data-model manager (or migration manager) it throws, which fails the run. 55 task
// units.
#ifndef CHECKS_CHKMIGRATION_H_
#define CHECKS_CHKMIGRATION_H_

#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkMigration : public IValidationPlugin {
 public:
  explicit CChkMigration(CValidationManager* manager);
  CChkMigration(const CChkMigration& other) = default;
  CChkMigration& operator=(const CChkMigration& other) = default;
  ~CChkMigration() override;

  int GetTaskCount() override;
  int Validate() override;
};

}  // namespace kel4

#endif  // CHECKS_CHKMIGRATION_H_
