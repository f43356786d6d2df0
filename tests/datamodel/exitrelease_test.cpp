// A host may hold a database in a global and let go of it while the process exits,
// after the data-model library's own bookkeeping has been set up and used.
#include <gtest/gtest.h>

#include <vector>

#include "datamodel/standin/database.h"
#include "datamodel/standin/testing.h"

namespace {

// Destroyed after the test has run, while the process exits.
kel4::KELPtr<kel4::IKELInstance> held;

TEST(ExitRelease, ADatabaseHeldInAGlobalIsReleasedAtExit) {
  kel4::standin::DatabaseSpec spec;
  spec.objects.resize(1);
  held = kel4::standin::CreateInstance(spec);
  kel4::testing::FailCall("IDataModelMgr::GetDataSources", 1);
  std::vector<kel4::CQueryResult> results;
  kel4::IDataModelMgr::GetMgr(held)->GetObjectsOfKind(kel4::kAllObjects, &results, true);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_GT(kel4::testing::LiveReferences(), 0);
}

}  // namespace
