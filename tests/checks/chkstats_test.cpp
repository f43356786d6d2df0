// The statistics check.
#include <gtest/gtest.h>

#include <string>

#include "checktest.h"

namespace {

class StatsTest : public testsupport::CheckTest {
 protected:
  // Builds the four lines the check is expected to write. The arguments come in pairs, volatile
  // count first and persistent count second, and the padding in the labels and the tab before the
  // second number are part of the compared text.
  static std::string Lines(int all, int allPersistent, int types, int typesPersistent, int values,
                           int valuesPersistent, int meta, int metaPersistent) {
    auto line = [](const char* label, int v, int p) {
      return std::string(label) + std::to_string(v) + " volatile,\t" + std::to_string(p) +
             " persistent\n";
    };
    return line("Number of Database Objects: ", all, allPersistent) +
           line("Number of Type Assets:      ", types, typesPersistent) +
           line("Number of Value Assets:     ", values, valuesPersistent) +
           line("Number of Metadata:         ", meta, metaPersistent);
  }
};

// Source 1 is the volatile one, so Tv, vv and vw are volatile while T, v and m are persistent.
// That gives 3 and 3 in all, 1 and 1 types, 2 and 1 values, 0 and 1 metadata.
TEST_F(StatsTest, CountsVolatileAndPersistentObjectsOfEachKind) {
  const int t = Type("T");
  Type("Tv", 1);
  const int v = Value("v", t, 2);
  Value("vv", t, 1);
  Value("vw", t, 1);
  Meta("m", t, v, -1);  // no data source: persistent while the volatile one exists
  auto* check = Register(new kel4::CChkStats(&manager_));
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(Report(), Section(*check, Lines(3, 3, 1, 1, 2, 1, 0, 1), true));
  EXPECT_EQ(total_, 50);
  EXPECT_EQ(progress_, std::vector<int>{50});
}

TEST_F(StatsTest, WithoutAVolatileSourceObjectsWithoutSourceAreVolatile) {
  // With -1 there is no volatile source, and an object whose own source is -1 then counts as
  // volatile, the opposite of m in the test above.
  spec_.volatileSource = -1;
  Type("a", -1);
  Type("b");
  auto* check = Register(new kel4::CChkStats(&manager_));
  EXPECT_EQ(RunPostMount(), 0);
  EXPECT_EQ(Report(), Section(*check, Lines(1, 1, 1, 1, 0, 0, 0, 0), true));
}

TEST_F(StatsTest, WithoutAManagerItPassesSilently) {
  auto* check = Register(new kel4::CChkStats(&manager_));
  EXPECT_EQ(manager_.ValidatePostMount(kel4::KELPtr<kel4::IKELInstance>()), 0);
  EXPECT_EQ(Report(), Section(*check, "", true));
  EXPECT_TRUE(progress_.empty());
}

TEST_F(StatsTest, AFailingListingEndsTheStatisticsWithoutProgress) {
  Type("T");
  auto* check = Register(new kel4::CChkStats(&manager_));
  // The third listing is the one for values, so the lines for all objects and for types are
  // already written when it fails.
  kel4::testing::FailCall("IDataModelMgr::GetObjectsOfKind", 3);
  EXPECT_EQ(RunPostMount(), -1);
  const std::string lines = Lines(0, 1, 0, 1, 0, 0, 0, 0);
  const std::string firstTwo = lines.substr(0, lines.find("Number of Value"));
  EXPECT_EQ(Report(), Section(*check, firstTwo, false));
  EXPECT_TRUE(progress_.empty());
}

}  // namespace
