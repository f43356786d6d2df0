// CChkStats ("ChkStats"): writes how many database objects, type assets, value
// assets and metadata objects belong to the volatile data source and how many do
// not. Checks nothing: it passes silently without a data-model manager, and fails
// only when the data model fails it. 50 task units.
#ifndef CHECKS_CHKSTATS_H_
#define CHECKS_CHKSTATS_H_

#include "validation/export.h"
#include "validation/validationplugin.h"

namespace kel4 {

class KELVALIDATION_API CChkStats : public IValidationPlugin {
 public:
  explicit CChkStats(CValidationManager* manager);
  CChkStats(const CChkStats& other) = default;
  CChkStats& operator=(const CChkStats& other) = default;
  ~CChkStats() override;

  int GetTaskCount() override;
  int Validate() override;
};

}  // namespace kel4

#endif  // CHECKS_CHKSTATS_H_
