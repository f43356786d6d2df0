// What most tests share: the report captured from the logging library, quiet standard
// output, no leftover faults, and a check that every data-model reference taken
// during the test was given back.
#ifndef TESTS_TESTSUPPORT_H_
#define TESTS_TESTSUPPORT_H_

#include <gtest/gtest.h>

#include <string>

#include "datamodel/standin/testing.h"
#include "log/standin/testing.h"

namespace testsupport {

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::testing::SetOutput(nullptr);
    kel4::testing::ClearFaults();
    references_ = kel4::testing::LiveReferences();
  }
  void TearDown() override {
    kel4::testing::ClearFaults();
    EXPECT_EQ(kel4::testing::LiveReferences(), references_) << "data-model references left";
    Log::testing::SetOutput(stdout);
  }

  // The report text logged since the test began.
  std::string Report() const { return log_.Text(); }
  const std::vector<Log::testing::Message>& Messages() const { return log_.Messages(); }

  Log::testing::Capture log_;

 private:
  long references_ = 0;
};

}  // namespace testsupport

#endif  // TESTS_TESTSUPPORT_H_
