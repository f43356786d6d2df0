// The load checks of type assets, value assets and metadata.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "checktest.h"

namespace {

using kel4::testing::FailCall;
using testsupport::ObjectKind;

// One row of the parameter table. The units are the progress step for a single object, and
// missingManager is the full line the check writes when it has no manager.
struct LoadCheck {
  const char* name;
  ObjectKind kind;
  int units;
  const char* missingManager;
  // A factory rather than a ready plugin, because a check is built on the manager of the running
  // test's fixture, which does not exist yet when the table is initialised.
  std::function<kel4::IValidationPlugin*(kel4::CValidationManager*)> make;
};

// The type check has to stay first: the suite for checks that name a value type is instantiated
// from the second row onwards.
const LoadCheck kChecks[] = {
    {"ChkTypeLoad", ObjectKind::kType, 15, "Invalid KEL manager (could not test type loading)\n",
     [](kel4::CValidationManager* m) { return new kel4::CChkTypeLoad(m); }},
    {"ChkValueLoad", ObjectKind::kValue, 50, "Invalid KEL manager (could not test value loading)\n",
     [](kel4::CValidationManager* m) { return new kel4::CChkValueLoad(m); }},
    {"ChkMetaDataLoad", ObjectKind::kMetaData, 1,
     "Invalid KEL manager (could not test metadata loading)\n",
     [](kel4::CValidationManager* m) { return new kel4::CChkMetaDataLoad(m); }},
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name
// instead of as raw bytes, so it must stay in the namespace of LoadCheck.
void PrintTo(const LoadCheck& check, std::ostream* out) { *out << check.name; }

class LoadCheckTest : public testsupport::CheckTest,
                      public ::testing::WithParamInterface<LoadCheck> {
 protected:
  const LoadCheck& check() const { return GetParam(); }

  // An object of the checked kind. Values and metadata name a valid type (and owner)
  // unless validType is false; the type they name is of another kind than the
  // checked one, so only the type-load check would list it.
  int Object(const std::string& name, int source = 0, bool validType = true) {
    if (check().kind == ObjectKind::kType) return Type(name, source);
    // The shared type is made on first use and reused, with -1 meaning not made yet. The type
    // check returns before this line, as the extra type would appear in its list and upset the
    // expected totals.
    if (type_ < 0) type_ = Type("T", 2);
    const int type = validType ? type_ : -1;
    if (check().kind == ObjectKind::kValue) return Value(name, type, source);
    // The owner is the shared type even when validType is false, so such metadata is wrong in its
    // type alone.
    return Meta(name, type, type_, source);
  }

  kel4::IValidationPlugin* Make() { return Register(check().make(&manager_)); }

  std::vector<int> Steps(int n) const { return std::vector<int>(n, check().units); }

  int type_ = -1;
};

TEST_P(LoadCheckTest, WithoutAManagerItSaysSoAndFails) {
  kel4::IValidationPlugin* plugin = Make();
  manager_.EnableProgressReporting(kel4::CValidationManager::PostMount);
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), -1);
  EXPECT_EQ(Report(), Section(*plugin, check().missingManager, false));
  EXPECT_EQ(Messages()[2].type, Log::Untyped);
  EXPECT_TRUE(progress_.empty());
}

TEST_P(LoadCheckTest, ADatabaseWithoutObjectsOfTheKindPasses) {
  // For the value and metadata checks the database is not empty: a type asset is present, and the
  // total of 0 shows that it is not counted.
  if (check().kind != ObjectKind::kType) Type("T");
  kel4::IValidationPlugin* plugin = Make();
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(Report(), Section(*plugin, "", true));
  EXPECT_EQ(total_, 0);
  EXPECT_TRUE(progress_.empty());
}

TEST_P(LoadCheckTest, EveryObjectIsLoadedWithItsProgress) {
  const int a = Object("a"), b = Object("b", 2), c = Object("c");
  kel4::IValidationPlugin* plugin = Make();
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(Report(), Section(*plugin, "", true));
  // The total is announced for the whole list before the work. For the type check it is 3 * 15 =
  // 45, followed by three steps of 15.
  EXPECT_EQ(total_, 3 * check().units);
  EXPECT_EQ(progress_, Steps(3));
  EXPECT_TRUE(IsLoaded(a) && IsLoaded(b) && IsLoaded(c));
  EXPECT_EQ(plugin->GetTaskCount(), 0) << "PostValidate empties the list";
}

// A volatile object is passed over without being loaded, yet it still takes its progress step, so
// the steps add up to the announced total.
TEST_P(LoadCheckTest, VolatileObjectsAreNotLoaded) {
  const int a = Object("a", 1), b = Object("b", 1);
  Make();
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(progress_, Steps(2));
  EXPECT_FALSE(IsLoaded(a) || IsLoaded(b));
}

TEST_P(LoadCheckTest, WithoutAVolatileSourceObjectsWithoutSourceCountAsVolatile) {
  spec_.volatileSource = -1;
  const int sourceless = Object("a", -1), filed = Object("b");
  Make();
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_FALSE(IsLoaded(sourceless));
  EXPECT_TRUE(IsLoaded(filed));
}

// The checks of objects that name a value type.
class ValueTypedLoadCheckTest : public LoadCheckTest {};

TEST_P(ValueTypedLoadCheckTest, AnInvalidValueTypeIsReportedAndDumpedEvenWhenVolatile) {
  // The bad object sits in volatile source 1, which would normally exempt it from loading. The
  // type is tested before that exemption, so it is reported all the same, and c after it is still
  // loaded.
  const int a = Object("a"), bad = Object("bad", 1, false), c = Object("c");
  const std::string dump = Dump(bad);
  kel4::IValidationPlugin* plugin = Make();
  EXPECT_EQ(RunPostMount(), -1);
  EXPECT_EQ(Report(), Section(*plugin, "Invalid type. Skipping.\n" + dump, false));
  EXPECT_EQ(Messages()[2].type, Log::Error);
  EXPECT_EQ(Messages()[3].type, Log::Untyped);
  EXPECT_EQ(progress_, Steps(3));
  EXPECT_TRUE(IsLoaded(a) && IsLoaded(c));
  EXPECT_FALSE(IsLoaded(bad));
}

TEST_P(LoadCheckTest, AnInvalidHandleEndsTheCheck) {
  const int a = Object("a"), b = Object("b"), c = Object("c");
  Make();
  // b's handle is found not valid (values and metadata test their type's handle first).
  FailCall("KELHandle::IsValid", check().kind == ObjectKind::kType ? 2 : 4);
  EXPECT_EQ(RunPostMount(), -1);
  EXPECT_NE(Report().find("Invalid Handle\n" + testsupport::kFailed), std::string::npos);
  EXPECT_EQ(Report().find("IDBOBJECT"), std::string::npos) << "no dump";
  EXPECT_EQ(progress_, Steps(1));
  // The total still covers all three objects although the check stops at the second; just a's step
  // is reported.
  EXPECT_EQ(total_, 3 * check().units);
  kel4::testing::ClearFaults();
  EXPECT_TRUE(IsLoaded(a));
  EXPECT_FALSE(IsLoaded(b) || IsLoaded(c));
}

TEST_P(LoadCheckTest, AFailingLoadDumpsTheObjectAndGoesOn) {
  Object("a");
  const int b = Object("b"), c = Object("c");
  // Taken before the run, which works because b's load fails: the dump states whether the object
  // is loaded, and that is still no when the check writes it.
  const std::string dump = Dump(b);
  kel4::IValidationPlugin* plugin = Make();
  FailCall("KELHandle::Load", 2);
  EXPECT_EQ(RunPostMount(), -1);
  EXPECT_EQ(Report(), Section(*plugin, dump, false));
  EXPECT_EQ(progress_, Steps(3));
  kel4::testing::ClearFaults();
  EXPECT_TRUE(IsLoaded(c));
}

TEST_P(LoadCheckTest, AFailureReadingAResultEndsTheCheckAtOnce) {
  Object("a");
  const int b = Object("b");
  kel4::IValidationPlugin* plugin = Make();
  // The second read is b's. Unlike a failing load, this leaves no object to dump, so the section
  // stays empty and c's counterpart of going on does not happen: the check ends after one step.
  FailCall("CQueryResult::GetDbObject", 2);
  EXPECT_EQ(RunPostMount(), -1);
  EXPECT_EQ(Report(), Section(*plugin, "", false));
  EXPECT_EQ(progress_, Steps(1));
  kel4::testing::ClearFaults();
  EXPECT_FALSE(IsLoaded(b));
}

TEST_P(LoadCheckTest, AFailingDumpEndsTheCheckAtOnce) {
  Object("sourceless", -1);  // its dump cannot name a data source
  const int b = Object("b");
  kel4::IValidationPlugin* plugin = Make();
  // With the default volatile source the sourceless object counts as persistent, so it is loaded.
  // That load fails, the dump that follows fails as well, and the check ends before its first
  // step, leaving b untouched.
  FailCall("KELHandle::Load", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunPostMount(), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Report(), Section(*plugin, "", false));
  EXPECT_TRUE(progress_.empty());
  kel4::testing::ClearFaults();
  EXPECT_FALSE(IsLoaded(b));
}

// Gives each test instance the check's name as its suffix. GoogleTest requires these to be unique
// and made of letters and digits, which new rows must respect.
std::string Name(const ::testing::TestParamInfo<LoadCheck>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(, LoadCheckTest, ::testing::ValuesIn(kChecks), Name);
// Starts at the second row to skip the type check. Tests defined on the base fixture are not
// repeated here, since GoogleTest instantiates each suite's own tests.
INSTANTIATE_TEST_SUITE_P(, ValueTypedLoadCheckTest,
                         ::testing::ValuesIn(std::begin(kChecks) + 1, std::end(kChecks)), Name);

}  // namespace
