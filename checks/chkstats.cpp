/*
 * Fetches the objects of each kind in turn and splits their number by whether they come from the
 * volatile data source. The table of kinds drives the loop and fixes the order of the report
 * lines. Any exception ends the loop with -1, and lines already written stay in the report.
 */
#include "checks/chkstats.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "kel/kel.h"
#include "log/logmanager.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace {

constexpr int kUnits = 50;

// Whether a result comes from one given data source (the same interface pointer).
class SameDataSource {
 public:
  // Keeps its own pointer to the source, since std::count_if takes and may copy the predicate by
  // value.
  explicit SameDataSource(const KELPtr<IDataSource>& source) : source_(source) {}
  bool operator()(const CQueryResult& result) const {
    const KELPtr<IDataSource> own = result.GetDataSource();
    return own == source_;
  }

 private:
  KELPtr<IDataSource> source_;
};

// One report line: the kind mask to query and the text before its counts.
struct Kind {
  int mask;
  const char* label;
};

// Every label is 28 characters, so the counts line up.
constexpr Kind kKinds[] = {
    {kAllObjects, "Number of Database Objects: "},
    {kTypeAssets, "Number of Type Assets:      "},
    {kValueAssets, "Number of Value Assets:     "},
    {kMetaData, "Number of Metadata:         "},
};

}  // namespace

CChkStats::CChkStats(CValidationManager* manager) : IValidationPlugin(manager) {
  name_ = "ChkStats";
  description_ = "Displays Database Statistics";
}

CChkStats::~CChkStats() = default;

int CChkStats::GetTaskCount() { return kUnits; }

int CChkStats::Validate() {
  // This early return also reports none of the announced units.
  if (!manager_->GetManager()) return 0;
  try {
    const KELPtr<IDataModelMgr> model = manager_->GetManager();
    const KELPtr<IDataSource> volatileSource = model.GetPointeeNotNull()->GetVolatileDataSource();
    // The array size and the loop bound both have to match the rows of kKinds; a fifth row would
    // be left out until both are raised.
    std::vector<CQueryResult> lists[4];
    for (std::size_t i = 0; i < 4; ++i) {
      std::vector<CQueryResult>& results = lists[i];
      model.GetPointeeNotNull()->GetObjectsOfKind(kKinds[i].mask, &results, true);
      const int volatileCount = static_cast<int>(
          std::count_if(results.begin(), results.end(), SameDataSource(volatileSource)));
      // Cannot drop below zero, as the volatile ones are counted in the same list: 10 results with
      // 3 volatile give 7 persistent.
      const std::size_t persistentCount = results.size() - volatileCount;
      Log::Singleton::Instance() << kKinds[i].label << volatileCount << " volatile,\t"
                                 << persistentCount << " persistent\n";
    }
    progress_.Fire(kUnits);
    return 0;
  } catch (...) {
    return -1;
  }
}

}  // namespace kel4
