// The dump block of one database object.
#include <gtest/gtest.h>

#include <string>

#include "datamodel/standin/database.h"
#include "testsupport.h"
#include "validation/validationmanager.h"

namespace {

using kel4::IDbObject;
using kel4::KELHandle;
using kel4::standin::ObjectSpec;

// A text that does not parse fails the test but does not stop it, because gtest's fatal ASSERT
// macros work only in functions that return void; the message then names the text.
kel4::TovUID Uid(const char* text) {
  kel4::TovUID uid;
  EXPECT_TRUE(kel4::TovUID::Parse(text, &uid)) << text;
  return uid;
}

// Three objects in one database, alike in identifiers, name and URI, so that their blocks can
// differ only in data source, line, cache index and state flags.
class DumpTest : public testsupport::ReportTest {
 protected:
  void SetUp() override {
    // The base class notes the count of live references here, so it must run before the database
    // is created; otherwise the fixture's own reference would be part of the baseline.
    ReportTest::SetUp();
    kel4::standin::DatabaseSpec spec;
    // An object's source is an index into this list: 0 is the multi-file source, 1 is the one that
    // is not, and -1 below stands for none.
    spec.sources = {{"Project files", true, {"a.kel"}}, {"Memory", false, {}}};
    ObjectSpec filed;
    filed.id = Uid("{00000001-0002-0003-0405-060708090a0b}");
    filed.version = Uid("{10000001-0002-0003-0405-060708090a0b}");
    filed.runtimeType = Uid("{20000001-0002-0003-0405-060708090a0b}");
    filed.name = "Pump";
    filed.uri = "kel:/plant/pump";
    filed.source = 0;
    filed.line = 12;
    filed.loaded = true;
    ObjectSpec inMemory = filed;
    inMemory.source = 1;
    inMemory.loaded = false;
    inMemory.dirty = true;
    inMemory.persisted = false;
    inMemory.deleted = true;
    ObjectSpec sourceless = filed;
    sourceless.source = -1;
    spec.objects = {filed, inMemory, sourceless};
    instance_ = kel4::standin::CreateInstance(spec);
  }
  void TearDown() override {
    // Released before the base class compares the reference count; the member's destructor would
    // run only after TearDown, too late for that check.
    instance_.Reset(nullptr);
    ReportTest::TearDown();
  }

  // The index is the object's position in spec.objects, and the block shows the same number as its
  // cache index.
  KELHandle<IDbObject> Object(int index) {
    return KELHandle<IDbObject>(index, kel4::standin::InstanceNumber(instance_));
  }

  kel4::KELPtr<kel4::IKELInstance> instance_;
  kel4::CValidationManager manager_;
};

// The whole block as one string, to be compared with a single message. The three identifiers are
// fixed, so an object compared with it must carry exactly these.
std::string Block(int line, const char* source, int cacheIndex, const char* loaded,
                  const char* dirty, const char* persisted, const char* deleted,
                  const std::string& name = "Pump", const std::string& uri = "kel:/plant/pump") {
  return std::string("\n") +
         "\t****************************************************\n"
         "\t*               IDBOBJECT DEBUG DUMP               *\n"
         "\t****************************************************\n"
         "\tUID : {00000001-0002-0003-0405-060708090a0b}\n"
         "\tVID : {10000001-0002-0003-0405-060708090a0b}\n"
         "\tRuntime UID : {20000001-0002-0003-0405-060708090a0b}\n"
         "\tName : " +
         name + "\n" + "\tURI : " + uri + "\n" + "\tLine : " +
         std::to_string(line) + "\n" + "\tData Source : " + source + "\n" +
         "\tCache Index : " + std::to_string(cacheIndex) + "\n" + "\tLoaded : " + loaded + "\n" +
         "\tDirty : " + dirty + "\n" + "\tPersisted : " + persisted + "\n" +
         "\tDeleted : " + deleted + "\n" + "\n";
}

TEST_F(DumpTest, ABlockDescribesTheObject) {
  KELHandle<IDbObject> filed = Object(0);
  manager_.DumpDBObjectInfo(filed);
  KELHandle<IDbObject> inMemory = Object(1);
  manager_.DumpDBObjectInfo(inMemory);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].text, Block(12, "Project files", 0, "YES", "NO", "YES", "NO"));
  EXPECT_EQ(Messages()[0].type, Log::Untyped);
  // Not a multi-file source: no line.
  EXPECT_EQ(Messages()[1].text, Block(0, "Memory", 1, "NO", "YES", "NO", "YES"));
}

// The name, the URI and the data source's name come from a database's files: each
// byte that a terminal could take for a control, and each byte of no well-formed
// UTF-8, is shown as "%XX", so that none clears the screen, forges a line of the block
// or turns the text around. An ordinary name reads as it is.
TEST_F(DumpTest, OutsideTextIsShownAsTheReportShowsIt) {
  // Some literals below are split because a hex escape takes every hex digit after it: "\x9B2J" in
  // one piece would read as the escape \x9B2 followed by J.
  const struct {
    const char* what;
    std::string raw;
    const char* shown;
  } texts[] = {
      {"C0 controls", "Pump\x1b[2J\x1b]0;pwned\x07", "Pump%1B[2J%1B]0;pwned%07"},
      {"a forged line", "kel:/p\n\tChkForged : OK\n", "kel:/p%0A%09ChkForged : OK%0A"},
      {"C1 controls", "CSI\xC2\x9B" "2J NEL\xC2\x85", "CSI%C2%9B2J NEL%C2%85"},
      {"a byte of no UTF-8", "x\x9B" "2J.kel", "x%9B2J.kel"},
      {"a bidi override", "evil\xE2\x80\xAElek.txt", "evil%E2%80%AElek.txt"},
      {"an ordinary name", "Gr\xC3\xB6\xC3\x9F" "e \xE6\xB3\xB5 #1", "Gr\xC3\xB6\xC3\x9F" "e \xE6\xB3\xB5 #1"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.what);
    log_.Clear();
    kel4::standin::DatabaseSpec spec;
    // The same raw text serves as source name, object name and URI, so one block covers all three
    // places.
    spec.sources = {{t.raw, true, {"a.kel"}}};
    ObjectSpec object;
    object.id = Uid("{00000001-0002-0003-0405-060708090a0b}");
    object.version = Uid("{10000001-0002-0003-0405-060708090a0b}");
    object.runtimeType = Uid("{20000001-0002-0003-0405-060708090a0b}");
    object.name = t.raw;
    object.uri = t.raw;
    object.source = 0;
    object.line = 12;
    spec.objects = {object};
    // Belongs to one round of the loop, so its reference is gone before TearDown counts.
    const kel4::KELPtr<kel4::IKELInstance> instance = kel4::standin::CreateInstance(spec);
    KELHandle<IDbObject> handle(0, kel4::standin::InstanceNumber(instance));
    manager_.DumpDBObjectInfo(handle);
    ASSERT_EQ(Messages().size(), 1u);
    // The flags were left unset above, so NO, NO, YES, NO are the defaults of ObjectSpec.
    EXPECT_EQ(Messages()[0].text, Block(12, t.shown, 0, "NO", "NO", "YES", "NO", t.shown, t.shown));
  }
}

TEST_F(DumpTest, TheBlockDoesNotDependOnTheManagersPointers) {
  KELHandle<IDbObject> filed = Object(0);
  manager_.GetKELInstance() = instance_;
  manager_.GetManager() = kel4::IDataModelMgr::GetMgr(instance_);
  manager_.DumpDBObjectInfo(filed);
  // manager_ outlives TearDown, so references left in it would be counted as not given back.
  manager_.GetKELInstance().Reset(nullptr);
  manager_.GetManager().Reset(nullptr);
  kel4::CValidationManager other;
  other.DumpDBObjectInfo(filed);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0].text, Messages()[1].text);
}

TEST_F(DumpTest, AnObjectWithoutDataSourceWritesNothingAndThrows) {
  KELHandle<IDbObject> sourceless = Object(2);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(manager_.DumpDBObjectInfo(sourceless), kel4::ExBase::NullPtr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "kel4::KELPtrBase<class kel4::IDataSource>::GetPointeeNotNull"),
            std::string::npos);
  // The exception comes before anything is logged, so no partial block reaches the report.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DumpTest, ADumpCountsAsNoError) {
  // Created before the dump, so that the dump falls within its count.
  kel4::ScopedLogErrorCounter errors;
  KELHandle<IDbObject> filed = Object(0);
  manager_.DumpDBObjectInfo(filed);
  EXPECT_EQ(errors.Errors(), 0);
}

}  // namespace
