// The value-type check and the metadata-owner check.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "checktest.h"

namespace {

using kel4::testing::FailCall;

// Fixture for both checks. An object's helper returns the index by which later objects name their
// type or owner, and -1 stands for none. Progress is one unit per object in the value-type check
// and ten per metadata object in the owner check.
class ReferenceCheckTest : public testsupport::CheckTest {};

TEST_F(ReferenceCheckTest, WithoutAManagerEachSaysSoAndFails) {
  struct Case {
    kel4::IValidationPlugin* check;
    const char* line;
  } const cases[] = {
      {new kel4::CChkValueType(&manager_), "Invalid KEL manager (could not check types)\n"},
      {new kel4::CChkMetaDataOwner(&manager_),
       "Invalid KEL manager (could not check meta data owners)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Resetting before each registration leaves one check per run, so the report holds a single
    // section.
    manager_.Reset();
    log_.Clear();
    Register(c.check);
    EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), -1);
    EXPECT_EQ(Report(), Section(*c.check, c.line, false));
    // Messages 0 and 1 are the banner and the check's own line, so index 2 is the complaint, which
    // carries no error type.
    EXPECT_EQ(Messages()[2].type, Log::Untyped);
  }
  EXPECT_TRUE(progress_.empty());
}

TEST_F(ReferenceCheckTest, EmptyListsPassSilently) {
  // A type on its own is neither a value nor metadata, so it adds nothing to the expected total of
  // 0.
  Type("T");
  auto* types = Register(new kel4::CChkValueType(&manager_));
  auto* owners = Register(new kel4::CChkMetaDataOwner(&manager_));
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(total_, 0);
  // The banner is printed once per run, so it is cut from the front of the second section.
  EXPECT_EQ(Report(), Section(*types, "", true) +
                          Section(*owners, "", true).substr(testsupport::kPostMount.size()));
}

TEST_F(ReferenceCheckTest, ValueTypesOfValuesThenMetadataAreTested) {
  const int t = Type("T");
  const int v1 = Value("v1", t), v2 = Value("v2", -1);
  const int m1 = Meta("m1", v1, v1);  // a value asset is not a type
  const int m2 = Meta("m2", -1, v1);
  Meta("m3", t, v1);
  const std::string dumps =
      "Invalid type\n" + Dump(v2) + "Invalid type\n" + Dump(m1) + "Invalid type\n" + Dump(m2);
  auto* check = Register(new kel4::CChkValueType(&manager_));
  EXPECT_EQ(RunPostMount(), -1);
  EXPECT_EQ(Report(), Section(*check, dumps, false));
  // Two values and three metadata objects make 5 units, and the three failing ones still report
  // theirs.
  EXPECT_EQ(total_, 5);
  EXPECT_EQ(progress_, std::vector<int>(5, 1));
}

TEST_F(ReferenceCheckTest, AFailingDumpEndsTheValueTypeCheckBeforeTheMetadata) {
  const int t = Type("T");
  // The source of -1 makes the dump itself fail, after the "Invalid type" line is out but before
  // any progress is reported.
  Value("sourceless", -1, -1);
  Meta("m", -1, t);  // would fail too, but is never tested
  auto* check = Register(new kel4::CChkValueType(&manager_));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunPostMount(), -1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Report(), Section(*check, "Invalid type\n", false));
  EXPECT_TRUE(progress_.empty());
}

TEST_F(ReferenceCheckTest, OwnersMustBeAssets) {
  const int t = Type("T");
  const int v = Value("v", t);
  const int good = Meta("good", t, v);
  const int noType = Meta("noType", -1, t);
  // No object has index 99, so the owner lookup finds nothing.
  const int noOwner = Meta("noOwner", t, 99);
  const int metaOwner = Meta("metaOwner", t, good);  // metadata is not an asset
  auto* check = Register(new kel4::CChkMetaDataOwner(&manager_));
  kel4::testing::RecordCalls(true);
  EXPECT_EQ(RunPostMount(), -1);
  // Asking for the owner loaded the objects; the one without a type was never loaded.
  const std::string dumps = "Invalid type. Skipping.\n" + Dump(noType) + "Invalid Owner\n" +
                            Dump(noOwner) + "Invalid Owner\n" + Dump(metaOwner);
  // The expected dumps are built after the run because they show the load state the run left
  // behind.
  EXPECT_NE(Dump(noOwner).find("\tLoaded : YES\n"), std::string::npos);
  EXPECT_NE(Dump(noType).find("\tLoaded : NO\n"), std::string::npos);
  EXPECT_EQ(Report(), Section(*check, dumps, false));
  EXPECT_EQ(total_, 40);
  EXPECT_EQ(progress_, std::vector<int>(4, 10));
  // The owner of an object with no valid type is never asked for.
  const auto& calls = kel4::testing::CallLog();
  // The three calls are for good, noOwner and metaOwner.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IMetaData::GetOwner"), 3);
  kel4::testing::RecordCalls(false);
}

TEST_F(ReferenceCheckTest, AFailureInsideTheOwnerTestDumpsAndGoesOn) {
  const int t = Type("T");
  const int a = Meta("a", t, t);
  Meta("b", t, t);
  auto* check = Register(new kel4::CChkMetaDataOwner(&manager_));
  // Only the first owner request fails, which is the one for a. Its dump appears without an
  // "Invalid Owner" line, b is still tested, and both report their 10 units.
  FailCall("IMetaData::GetOwner", 1);
  EXPECT_EQ(RunPostMount(), -1);
  kel4::testing::ClearFaults();
  EXPECT_EQ(Report(), Section(*check, Dump(a), false));
  EXPECT_EQ(progress_, std::vector<int>(2, 10));
}

// The dump of a failing object shows its name, URI and data source as every line of
// the report shows outside text: no byte of theirs clears the screen or forges a line.
TEST_F(ReferenceCheckTest, AFailingObjectsDumpShowsItsTextsEscaped) {
  const std::string ok = "---------------------          OK!          ---------------------";
  spec_.sources[0].name = "Files\xE2\x80\xAE";
  const int v = Value("P\x1b[2J\xC2\x9B", -1);
  spec_.objects[v].uri = "kel:/p\n" + ok + "\n";
  auto* check = Register(new kel4::CChkValueType(&manager_));
  EXPECT_EQ(RunPostMount(), -1);
  // Dump gives the texts raw, so the expected report is made by swapping in the escaped lines. In
  // the URI line the two newlines belonging to the URI become %0A, while the last one ends the
  // dump's line and stays.
  std::string dump = Dump(v);
  for (const auto& [from, to] : {
           std::pair<std::string, std::string>{"\tName : P\x1b[2J\xC2\x9B\n",
                                               "\tName : P%1B[2J%C2%9B\n"},
           {"\tURI : kel:/p\n" + ok + "\n\n", "\tURI : kel:/p%0A" + ok + "%0A\n"},
           {"\tData Source : Files\xE2\x80\xAE\n", "\tData Source : Files%E2%80%AE\n"},
       }) {
    const std::size_t at = dump.find(from);
    // Stops the test if a raw line is absent, since the replacement would then have no valid
    // position.
    ASSERT_NE(at, std::string::npos) << from;
    dump.replace(at, from.size(), to);
  }
  EXPECT_EQ(Report(), Section(*check, "Invalid type\n" + dump, false));
}

TEST_F(ReferenceCheckTest, AllPassing) {
  const int t = Type("T");
  const int v = Value("v", t);
  Meta("a", t, v);
  Meta("b", t, t);
  Meta("c", t, v, 1);
  Register(new kel4::CChkValueType(&manager_));
  Register(new kel4::CChkMetaDataOwner(&manager_));
  EXPECT_EQ(RunPostMount(), 0);
  // The type check counts one value and three metadata objects, 4 units; the owner check counts
  // the three metadata objects at 10 each.
  EXPECT_EQ(total_, 4 + 30);
  EXPECT_EQ(progress_, (std::vector<int>{1, 1, 1, 1, 10, 10, 10}));
}

}  // namespace
