// The dump-all and unload-all checks.
#include <gtest/gtest.h>

#include <string>

#include "checktest.h"

namespace {

using kel4::testing::FailCall;

class DumpAllTest : public testsupport::CheckTest {};

TEST_F(DumpAllTest, DumpsEveryObjectInListingOrder) {
  const int t = Type("T");
  const int v = Value("v", t, 1);  // volatile objects are dumped too
  const int m = Meta("m", t, v, 2);
  // The expected text is joined in the order of creation, so this also pins the order in which the
  // check walks its list.
  const std::string dumps = Dump(t) + Dump(v) + Dump(m);
  auto* check = Register(new kel4::CChkDumpAll(&manager_));
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(Report(), Section(*check, dumps, true));
  // Each object is worth 10 units, volatile or not: 3 objects announce 30 and then report three
  // steps of 10.
  EXPECT_EQ(total_, 30);
  EXPECT_EQ(progress_, std::vector<int>(3, 10));
  // The list is emptied by Validate itself: another Validate dumps nothing.
  log_.Clear();
  // Validate is called here outside a run, so the manager has to be put in place by hand. Without
  // it the check would fail with its missing-manager line instead of showing that its list is
  // empty.
  manager_.GetManager() = kel4::IDataModelMgr::GetMgr(Instance());
  EXPECT_EQ(check->Validate(), 0);
  manager_.GetManager().Reset(nullptr);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DumpAllTest, AFailingDumpEndsTheDumping) {
  const int t = Type("T");
  // An object without a data source cannot be dumped. The failure comes before its progress step
  // and before the third object, so one dump and one step of 10 remain.
  Type("sourceless", -1);
  Type("never");
  const std::string first = Dump(t);
  auto* check = Register(new kel4::CChkDumpAll(&manager_));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunPostMount(), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Report(), Section(*check, first, false));
  EXPECT_EQ(progress_, std::vector<int>{10});
}

TEST_F(DumpAllTest, WithoutAManagerItSaysSoAndFails) {
  auto* check = Register(new kel4::CChkDumpAll(&manager_));
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), -1);
  EXPECT_EQ(Report(), Section(*check, "Invalid KEL manager (could not perform dump)\n", false));
  // The first two messages are the headings of the run and of the check, so index 2 is the check's
  // own line.
  EXPECT_EQ(Messages()[2].type, Log::Untyped);
}

class UnloadAllTest : public testsupport::CheckTest {
 protected:
  // A loaded type asset with the given state.
  int Loaded(const std::string& name, int source, bool transient, bool dirty) {
    // Type returns the object's index in spec_.objects, which is how the flags are set on the
    // entry just added.
    const int index = Type(name, source);
    spec_.objects[index].loaded = true;
    spec_.objects[index].transient = transient;
    spec_.objects[index].dirty = dirty;
    return index;
  }
};

// Five objects are loaded and each gives a step of 50, including the two that stay loaded; the one
// never loaded gives none. The 4 in the report leaves out the volatile object but includes the
// transient dirty one.
TEST_F(UnloadAllTest, UnloadsLoadedObjectsButVolatileAndTransientDirtyOnes) {
  const int plain = Loaded("plain", 0, false, false);
  const int dirty = Loaded("dirty", 0, false, true);
  const int transient = Loaded("transient", 2, true, false);
  const int kept = Loaded("transientDirty", 0, true, true);
  const int volatileOne = Loaded("volatile", 1, false, false);
  Type("notLoaded");
  Register(new kel4::CChkUnloadAll(&manager_), true);
  manager_.EnableProgressReporting(kel4::CValidationManager::UnMount);
  EXPECT_EQ(manager_.ValidateUnMount(Instance()), 0);
  EXPECT_EQ(Report(), testsupport::kUnMount + "ChkUnloadAll: Unloads every loaded object\n" +
                          "4 (non-volatile) objects unloaded.\n" + testsupport::kOk);
  EXPECT_EQ(progress_, std::vector<int>(5, 50));
  EXPECT_FALSE(IsLoaded(plain) || IsLoaded(dirty) || IsLoaded(transient));
  EXPECT_TRUE(IsLoaded(kept) && IsLoaded(volatileOne));
}

TEST_F(UnloadAllTest, AFailureStopsTheUnloadingWithAnError) {
  const int a = Loaded("a", 0, false, false);
  const int b = Loaded("b", 0, false, false);
  const int c = Loaded("c", 0, false, false);
  Register(new kel4::CChkUnloadAll(&manager_), true);
  // The check reads one result per object, so the third read is c's. By then a and b are unloaded
  // and have reported their steps, and nothing is undone.
  FailCall("CQueryResult::GetDbObject", 3);
  EXPECT_EQ(manager_.ValidateUnMount(Instance()), -1);
  EXPECT_EQ(Report(), testsupport::kUnMount + "ChkUnloadAll: Unloads every loaded object\n" +
                          "Failed to unload all objects\n" + testsupport::kFailed);
  EXPECT_EQ(Messages()[2].type, Log::Error);
  EXPECT_EQ(progress_, std::vector<int>(2, 50));
  kel4::testing::ClearFaults();
  EXPECT_FALSE(IsLoaded(a) || IsLoaded(b));
  EXPECT_TRUE(IsLoaded(c));
}

// Unlike a post-mount run, where each check reports the missing manager itself, an unmount run
// needs the manager before it reaches its checks. The report therefore holds no check heading,
// just the run's heading and the failure line.
TEST_F(UnloadAllTest, WithoutAManagerTheWholeRunFailsBeforeAnyCheck) {
  manager_.AddUnMountValidation(new kel4::CChkUnloadAll(&manager_));
  manager_.AddUnMountValidation(new kel4::CChkStats(&manager_));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(manager_.ValidateUnMount(kel4::KELPtr<kel4::IKELInstance>()), -1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("IDataModelMgr>::GetPointeeNotNull"),
            std::string::npos);
  EXPECT_EQ(Report(), testsupport::kUnMount + testsupport::kFailed);
}

}  // namespace
