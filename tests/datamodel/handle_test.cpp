// Handle conversions between kinds, and copies of query results.
#include "kel/kelhandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/recordingsource.h"
#include "datamodel/standin/database.h"
#include "datamodel/standin/testing.h"
#include "kel/kel.h"

namespace {

using kel4::CQueryResult;
using kel4::IAsset;
using kel4::IDataSource;
using kel4::IDbObject;
using kel4::IMetaData;
using kel4::ITypeAsset;
using kel4::IValueAsset;
using kel4::KELHandle;
using kel4::KELPtr;
using kel4::testing::CallLog;
using kel4::testing::ClearFaults;
using kel4::testing::LiveReferences;
using kel4::testing::RecordCalls;
namespace standin = kel4::standin;

using testsupport::Record;
using testsupport::RecordingSource;

// The values double as indices: into spec.objects, into results_ and as the cache indices the
// tests expect. Reordering them means reordering the expected tables too.
enum Object { kType, kValue, kMeta, kSourceless };

// A database of one type, one value of that type and one metadata owned by the value,
// all from one data source, and a second type without a data source.
class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFaults();
    // Taken before the database exists, so TearDown can demand that all references made by the
    // test are gone.
    baseline_ = LiveReferences();
    standin::DatabaseSpec spec;
    spec.sources.push_back({"project", false, {}});
    spec.objects.resize(4);
    spec.objects[kType].name = "type";
    spec.objects[kType].source = 0;
    spec.objects[kValue].kind = standin::ObjectKind::kValue;
    spec.objects[kValue].name = "value";
    spec.objects[kValue].source = 0;
    // Links within the spec are indices: valueType and owner point into spec.objects, source into
    // spec.sources.
    spec.objects[kValue].valueType = kType;
    spec.objects[kMeta].kind = standin::ObjectKind::kMetaData;
    spec.objects[kMeta].name = "metadata";
    spec.objects[kMeta].source = 0;
    spec.objects[kMeta].owner = kValue;
    spec.objects[kSourceless].name = "sourceless";
    instance_ = standin::CreateInstance(spec);
    number_ = standin::InstanceNumber(instance_);
    // The tests index results_ by Object, so they rely on the results coming in the order of
    // spec.objects.
    kel4::IDataModelMgr::GetMgr(instance_)->GetObjectsOfKind(7, &results_, true);
    // A fatal failure here keeps the test body from running, so no test indexes a results_ that is
    // too short.
    ASSERT_EQ(results_.size(), 4u);
  }

  // The results and the instance must go before the count, since both hold references. Handles and
  // copies local to a test body are already destroyed by then.
  void TearDown() override {
    RecordCalls(false);
    ClearFaults();
    results_.clear();
    instance_.Reset(nullptr);
    EXPECT_EQ(LiveReferences(), baseline_);
  }

  // Asks the library for a new handle on every call, which shows up in the call log as
  // CQueryResult::GetDbObject.
  KELHandle<IDbObject> Handle(Object object) const { return results_[object].GetDbObject(); }

  long baseline_ = 0;
  KELPtr<kel4::IKELInstance> instance_;
  int number_ = 0;
  std::vector<CQueryResult> results_;
};

// Converts h to Kind and back; tells whether the handle of Kind was valid.
template <class Kind>
KELHandle<IDbObject> RoundTrip(const KELHandle<IDbObject>& h, bool* valid) {
  const KELHandle<Kind> converted(h);
  *valid = converted.IsValid();
  // The instance must survive the conversion even when the object is of the wrong kind and the
  // handle is invalid.
  EXPECT_EQ(converted.GetInstance(), h.GetInstance()) << kel4::KELInterfaceName<Kind>::value;
  return KELHandle<IDbObject>(converted);
}

TEST_F(HandleTest, ConversionKeepsTheInstanceAndIsValidOnlyForTheObjectsKind) {
  static const struct {
    const char* kind;
    // A function pointer per kind lets one loop run the different instantiations of RoundTrip.
    KELHandle<IDbObject> (*roundTrip)(const KELHandle<IDbObject>&, bool*);
    // Indexed by Object, so the order has to follow the enum. A value, for example, is valid as
    // IValueAsset and as IAsset: the second entry of those two rows is true.
    bool valid[3];  // for kType, kValue, kMeta
  } kKinds[] = {
      {"IMetaData", &RoundTrip<IMetaData>, {false, false, true}},
      {"ITypeAsset", &RoundTrip<ITypeAsset>, {true, false, false}},
      {"IValueAsset", &RoundTrip<IValueAsset>, {false, true, false}},
      {"IAsset", &RoundTrip<IAsset>, {true, true, false}},
  };
  static const Object kObjects[] = {kType, kValue, kMeta};
  for (const auto& k : kKinds) {
    for (const Object object : kObjects) {
      const KELHandle<IDbObject> source = Handle(object);
      bool valid = false;
      const KELHandle<IDbObject> back = k.roundTrip(source, &valid);
      EXPECT_EQ(valid, k.valid[object]) << "object " << object << " as " << k.kind;
      EXPECT_EQ(back.GetInstance(), number_) << "object " << object << " via " << k.kind;
      // A failed conversion loses the object for good: converting the invalid handle back to
      // IDbObject does not recover it, although the source handle was valid.
      EXPECT_EQ(back.IsValid(), k.valid[object]) << "object " << object << " via " << k.kind;
      if (k.valid[object]) {
        EXPECT_EQ(back.GetCacheIndex(), source.GetCacheIndex())
            << "object " << object << " via " << k.kind;
        EXPECT_EQ(back.GetName(), source.GetName()) << "object " << object << " via " << k.kind;
      }
    }
  }
}

TEST_F(HandleTest, EachConversionAsksTheLibraryOnce) {
  RecordCalls(true);
  const KELHandle<IMetaData> meta(Handle(kMeta));
  // The first entry comes from Handle, the second from the conversion itself.
  EXPECT_EQ(CallLog(), (Record{"CQueryResult::GetDbObject", "KELHandle::AssignCast"}));
  // Also empties the call log but leaves recording on, so the next check sees the second
  // conversion alone.
  ClearFaults();
  const KELHandle<IDbObject> back(meta);
  EXPECT_EQ(CallLog(), Record{"KELHandle::AssignCast"});
  EXPECT_EQ(back.GetCacheIndex(), kMeta);
  EXPECT_EQ(back.GetInstance(), number_);
}

TEST_F(HandleTest, OwnerConvertsToAnObjectHandle) {
  const KELHandle<IMetaData> meta(Handle(kMeta));
  // GetOwner gives a handle of another kind than IDbObject, so this runs a further conversion.
  // SetUp made the value the owner of the metadata.
  const KELHandle<IDbObject> owner((*meta)->GetOwner());
  EXPECT_TRUE(owner.IsValid());
  EXPECT_EQ(owner.GetCacheIndex(), kValue);
  EXPECT_EQ(owner.GetName(), "value");
}

TEST_F(HandleTest, CopiedResultTakesOneReferenceAndGivesItBack) {
  const long before = LiveReferences();
  {
    const CQueryResult copy(results_[kValue]);
    // The added reference is the copy's hold on its data source; the end of the block gives it
    // back.
    EXPECT_EQ(LiveReferences(), before + 1);
    EXPECT_EQ(copy.GetDataSource(), results_[kValue].GetDataSource());
    EXPECT_EQ(copy.GetDbObject().GetCacheIndex(), kValue);
    EXPECT_EQ(copy.GetDbObject().GetInstance(), number_);
  }
  EXPECT_EQ(LiveReferences(), before);
}

TEST_F(HandleTest, ResultWithoutDataSourceCopiesWithoutReferences) {
  // The counts below mean something only if this result really has no data source.
  ASSERT_FALSE(results_[kSourceless].GetDataSource());
  const long before = LiveReferences();
  CQueryResult copy(results_[kSourceless]);
  EXPECT_EQ(LiveReferences(), before);
  EXPECT_EQ(copy.GetDbObject().GetName(), "sourceless");
  // Going from no data source to one adds a reference, and the assignment back to the sourceless
  // result releases it.
  copy = results_[kType];
  EXPECT_EQ(LiveReferences(), before + 1);
  copy = results_[kSourceless];
  EXPECT_EQ(LiveReferences(), before);
  EXPECT_FALSE(copy.GetDataSource());
  EXPECT_EQ(copy.GetDbObject().GetCacheIndex(), kSourceless);
}

TEST_F(HandleTest, AssignedResultTakesTheSourcesObjectAndDataSource) {
  CQueryResult target(results_[kSourceless]);
  const long before = LiveReferences();
  target = results_[kMeta];
  // The target held no data source before, so nothing is released and the count rises by one.
  EXPECT_EQ(LiveReferences(), before + 1);
  EXPECT_EQ(target.GetDbObject().GetCacheIndex(), kMeta);
  EXPECT_EQ(target.GetDataSource(), results_[kMeta].GetDataSource());
  target = results_[kType];  // same data source: one reference stays
  EXPECT_EQ(LiveReferences(), before + 1);
  EXPECT_EQ(target.GetDbObject().GetName(), "type");
}

TEST_F(HandleTest, ResultCopiesMakeOnlyTheReferenceCallsTheyNeed) {
  Record calls;
  // The sources are locals declared outside the block, so they outlive the results and their
  // counts can still be read after it.
  RecordingSource a(&calls, "a");
  RecordingSource b(&calls, "b");
  {
    const CQueryResult first(KELPtr<IDataSource>(&a), number_, kValue, "value");
    const CQueryResult second(KELPtr<IDataSource>(&b), number_, kType, "type");
    const CQueryResult none(KELPtr<IDataSource>(), number_, kSourceless, "sourceless");
    // Drops the calls made while building the three results, including those of the temporary
    // pointers.
    calls.clear();

    CQueryResult copy(first);
    EXPECT_EQ(calls, Record{"a.AddRef"});
    calls.clear();
    copy = first;
    const CQueryResult& alias = copy;
    // alias names copy itself, so this is a self-assignment; like the assignment before it, it
    // must make no reference calls.
    copy = alias;
    EXPECT_EQ(calls, Record{}) << "same data source";
    copy = second;
    // The new source is taken before the old one is released, so an object reachable only through
    // the old one cannot vanish in between.
    EXPECT_EQ(calls, (Record{"b.AddRef", "a.Release"}));
    EXPECT_EQ(copy.GetDbObject().GetCacheIndex(), kType);
    calls.clear();

    CQueryResult noSource(none);
    noSource = none;
    EXPECT_EQ(calls, Record{}) << "null data source";
    copy = none;
    EXPECT_EQ(calls, Record{"b.Release"});
    // copy has moved on to the null source, which leaves first as the only holder of a and second
    // as the only holder of b.
    EXPECT_EQ(a.references, 1);
    EXPECT_EQ(b.references, 1);
  }
  EXPECT_EQ(a.references, 0);
  EXPECT_EQ(b.references, 0);
}

TEST_F(HandleTest, SelfAssignmentOfTheLastHolderKeepsEverything) {
  // Keep one result only: its data-source reference is all that keeps the database alive.
  CQueryResult last(results_[kValue]);
  results_.clear();
  instance_.Reset(nullptr);
  const long before = LiveReferences();
  const CQueryResult& alias = last;
  // Releasing before adding would drop the last reference here and destroy the database that last
  // still points to.
  last = alias;
  EXPECT_EQ(LiveReferences(), before);
  ASSERT_TRUE(last.GetDataSource());
  // Reads through the data source and the handle to show that the database is still alive, which
  // the count alone would not prove.
  EXPECT_EQ(last.GetDataSource()->GetSourceName(last.GetDbObject()), "project");
  EXPECT_EQ(last.GetDbObject().GetName(), "value");
}

TEST_F(HandleTest, GrowingVectorKeepsOneReferencePerResult) {
  const long before = LiveReferences();
  {
    std::vector<CQueryResult> grown;
    for (int i = 0; i < 20; ++i) {
      // When the vector outgrows its storage, it transfers its elements and destroys the old ones.
      // The count must still come out at one per result, with none lost or left over.
      grown.push_back(results_[kMeta]);
      EXPECT_EQ(LiveReferences(), before + i + 1) << "after " << i + 1 << " results";
    }
    std::vector<CQueryResult> copied(grown);
    // Twenty references in grown and twenty in its copy.
    EXPECT_EQ(LiveReferences(), before + 40);
    copied = results_;  // three with a data source, one without
    // The assignment gives up the twenty references of copied and takes three: 20 + 3 = 23.
    EXPECT_EQ(LiveReferences(), before + 23);
    for (const CQueryResult& result : grown) EXPECT_EQ(result.GetDbObject().GetCacheIndex(), kMeta);
  }
  EXPECT_EQ(LiveReferences(), before);
}

}  // namespace
