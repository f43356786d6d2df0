// The in-memory data-model library: the behaviour the rest of the system relies on,
// and its test controls.
#include "datamodel/standin/database.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "datamodel/standin/testing.h"
#include "kel/kel.h"

namespace {

using kel4::CQueryResult;
using kel4::ExBase;
using kel4::IDataModelMgr;
using kel4::IDataSource;
using kel4::IDbObject;
using kel4::IMetaData;
using kel4::IMultiFileDataSource;
using kel4::ITypeAsset;
using kel4::IValueAsset;
using kel4::KELHandle;
using kel4::KELPtr;
using kel4::testing::CallCount;
using kel4::testing::CallLog;
using kel4::testing::ClearFaults;
using kel4::testing::FailAnyCall;
using kel4::testing::FailCall;
using kel4::testing::FaultMode;
using kel4::testing::FaultsFired;
using kel4::testing::LiveReferences;
using kel4::testing::RecordCalls;
namespace standin = kel4::standin;

using Names = std::vector<std::string>;
using Results = std::vector<CQueryResult>;

// Indexes of the objects of the database below.
enum Object { kT0, kV1, kM2, kV3, kM4, kT5, kM6 };

// Source is an index into the spec's sources, and -1 means that the object comes from none. The
// flags and references keep the defaults of ObjectSpec until Spec() sets them.
standin::ObjectSpec Make(standin::ObjectKind kind, const char* name, int source, int line) {
  standin::ObjectSpec object;
  object.kind = kind;
  object.name = name;
  object.source = source;
  object.line = line;
  return object;
}

// A project source of two files and a volatile source; two types, two values and
// three metadata, some of whose references name nothing or an object of the wrong kind.
standin::DatabaseSpec Spec() {
  using standin::ObjectKind;
  // The order of the objects is part of the contract: the enumerators of Object index this table
  // and also the list the fixture reads back, so a new object needs an enumerator in the same
  // place. The boolean of a source decides whether it can be queried as an IMultiFileDataSource,
  // and volatileSource is an index into sources, here 1 for "volatile".
  standin::DatabaseSpec spec;
  spec.sources = {{"project", true, {"project/a.xml", "project/b.xml"}}, {"volatile", false, {}}};
  spec.volatileSource = 1;
  spec.objects = {
      Make(ObjectKind::kType, "T0", 0, 10),     Make(ObjectKind::kValue, "V1", 0, 20),
      Make(ObjectKind::kMetaData, "M2", 0, 30), Make(ObjectKind::kValue, "V3", 1, 40),
      Make(ObjectKind::kMetaData, "M4", -1, 0), Make(ObjectKind::kType, "T5", 0, 50),
      Make(ObjectKind::kMetaData, "M6", 0, 60),
  };
  // Only T0 and M2 start loaded, one inside and one outside the kind mask 6, so a query for loaded
  // objects gives different lists with and without that mask.
  spec.objects[kT0].loaded = true;
  spec.objects[kV1].valueType = kT0;
  // V1, M2 and T5 are the three objects with this flag off. With the kind mask 6 the query
  // NOT(USES_LATEST_TYPE) must therefore list V1 and M2, while T5 falls to the mask.
  spec.objects[kV1].usesLatestType = false;
  spec.objects[kM2].owner = kV1;
  spec.objects[kM2].valueType = kT0;
  spec.objects[kM2].loaded = true;
  spec.objects[kM2].usesLatestType = false;
  spec.objects[kV3].valueType = kM2;  // not a type
  spec.objects[kM4].owner = kM2;      // not an asset
  spec.objects[kM4].valueType = 99;   // no such object
  spec.objects[kT5].usesLatestType = false;
  // T5 gets the opposite of the defaults for all of these flags, so that comparing it with T0
  // shows each flag is read from the object and not fixed.
  spec.objects[kT5].dirty = true;
  spec.objects[kT5].persisted = false;
  spec.objects[kT5].deleted = true;
  spec.objects[kT5].transient = true;
  spec.objects[kM6].owner = 99;  // no such object
  spec.objects[kM6].valueType = kT5;
  return spec;
}

// Both GetDbObject and GetName are fault points, so using this helper while a fault is armed can
// trigger the fault and moves the call count.
Names NamesOf(const Results& results) {
  Names names;
  for (const CQueryResult& result : results) names.push_back(result.GetDbObject().GetName());
  return names;
}

// Each test gets a fresh database built from Spec(), and fails at its end if any reference taken
// during the test is still alive. Faults, recording and the reference count belong to the process
// and not to the database, which is why they are reset or compared here.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFaults();
    // The baseline is taken before the instance exists, so that the instance's own references have
    // to be gone again by the end of TearDown.
    baseline_ = LiveReferences();
    instance_ = standin::CreateInstance(Spec());
    mgr_ = IDataModelMgr::GetMgr(instance_);
    ASSERT_TRUE(mgr_);
    // Mask 7 is 1 + 2 + 4, all three kinds, and volatile objects are included. The listing is in
    // table order, so all_[kM2] is M2; the size check guards that indexing.
    mgr_->GetObjectsOfKind(7, &all_, true);
    ASSERT_EQ(all_.size(), 7u);
  }

  // The members are destroyed only after TearDown has returned, so they must be released by hand
  // before the count is compared. Recording is switched off separately because ClearFaults leaves
  // it on.
  void TearDown() override {
    all_.clear();
    mgr_.Reset(nullptr);
    instance_.Reset(nullptr);
    RecordCalls(false);
    ClearFaults();
    EXPECT_EQ(LiveReferences(), baseline_) << "references left at the end of the test";
  }

  // Taking a handle this way passes the fault point CQueryResult::GetDbObject. Tests that count
  // calls take their handles first and call ClearFaults afterwards.
  KELHandle<IDbObject> Handle(Object object) const { return all_[object].GetDbObject(); }
  KELPtr<IDataSource> SourceOf(Object object) const { return all_[object].GetDataSource(); }

  long baseline_ = 0;
  KELPtr<kel4::IKELInstance> instance_;
  KELPtr<IDataModelMgr> mgr_;
  Results all_;
};

TEST_F(StandinTest, KindListingsGiveTheObjectsOfTheMaskInTableOrder) {
  static const struct {
    // The kinds are bits: 1 for types, 2 for values, 4 for metadata. Mask 6 is 2 + 4 and gives
    // values and metadata interleaved as in the table, not grouped by kind.
    int mask;
    bool includeVolatile;
    Names names;
  } kCases[] = {
      {1, true, {"T0", "T5"}},
      {2, true, {"V1", "V3"}},
      {4, true, {"M2", "M4", "M6"}},
      {6, true, {"V1", "M2", "V3", "M4", "M6"}},
      {7, true, {"T0", "V1", "M2", "V3", "M4", "T5", "M6"}},
      {7, false, {"T0", "V1", "M2", "M4", "T5", "M6"}},
  };
  // The last case leaves out only V3, the one object from the volatile source. M4 has no source at
  // all and stays in the list.
  for (const auto& c : kCases) {
    Results results;
    mgr_->GetObjectsOfKind(c.mask, &results, c.includeVolatile);
    EXPECT_EQ(NamesOf(results), c.names) << "mask " << c.mask << ", volatile " << c.includeVolatile;
    for (const CQueryResult& result : results) {
      // A handle names its object by instance number and index, so each listed handle must carry
      // the number of the database it was listed from.
      EXPECT_EQ(result.GetDbObject().GetInstance(), standin::InstanceNumber(instance_));
    }
  }
}

TEST_F(StandinTest, ListingAppendsToTheCallersList) {
  // The list starts with T0, and mask 1 then adds T0 and T5. The expected T0, T0, T5 shows that
  // earlier entries are kept and duplicates are not merged.
  Results results(all_.begin(), all_.begin() + 1);
  mgr_->GetObjectsOfKind(1, &results, true);
  EXPECT_EQ(NamesOf(results), (Names{"T0", "T0", "T5"}));
}

TEST_F(StandinTest, QueriesSelectTheirObjects) {
  static const struct {
    const char* text;
    // The same text can give different lists on the two paths: IS_LOADED finds T0 and M2 when run
    // as text, but only M2 when parsed, because T0 is a type and mask 6 excludes it. ParseQuery
    // takes a bare condition as well as the full select form.
    bool parsed;  // run through ParseQuery with the kind mask 6
    Names names;
  } kCases[] = {
      {"select object where IS_METADATA", false, {"M2", "M4", "M6"}},
      {"select object where IS_LOADED", false, {"T0", "M2"}},
      {"NOT(USES_LATEST_TYPE)", true, {"V1", "M2"}},
      {"select object where IS_LOADED", true, {"M2"}},
      {"NOT(NOT(IS_METADATA))", true, {"M2", "M4", "M6"}},
  };
  for (const auto& c : kCases) {
    Results results;
    if (c.parsed) {
      const KELPtr<kel4::IQuery> query = mgr_->ParseQuery(c.text);
      // Stops the test here if parsing gave null, since executing a null query throws and would
      // hide which text was at fault.
      ASSERT_TRUE(query) << c.text;
      mgr_->ExecuteQuery(query, 6, &results, true);
    } else {
      mgr_->ExecuteQuery(c.text, &results, true);
    }
    EXPECT_EQ(NamesOf(results), c.names) << c.text << (c.parsed ? ", parsed" : "");
  }
}

TEST_F(StandinTest, UnknownQueryTextThrowsAndListsNothing) {
  static const struct {
    const char* text;
    // The two paths accept different input. Text given to ExecuteQuery must be a whole select
    // statement, whereas ParseQuery also takes a condition alone, so "NOT(IS_LOADED)" is an error
    // only in the unparsed case.
    bool parsed;
  } kCases[] = {
      {"select object where IS_BLUE", false},
      {"select everything", false},
      {"NOT(IS_LOADED)", false},  // a condition, not a query
      {"", false},
      {"NOT(IS_BLUE)", true},
      {"NOT(IS_LOADED", true},
      {"", true},
  };
  for (const auto& c : kCases) {
    Results results;
    if (c.parsed) {
      EXPECT_THROW(mgr_->ParseQuery(c.text), ExBase) << "'" << c.text << "', parsed";
    } else {
      EXPECT_THROW(mgr_->ExecuteQuery(c.text, &results, true), ExBase) << "'" << c.text << "'";
    }
    // This check matters for the text path, where the list was handed to the failing call. In the
    // parsed cases nothing could have filled it.
    EXPECT_TRUE(results.empty()) << "'" << c.text << "'";
  }
}

TEST_F(StandinTest, ExecutingANullQueryThrows) {
  // Standard error is captured around the call and the text thrown away, so that anything printed
  // on this path stays out of the test output.
  Results results;
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(mgr_->ExecuteQuery(KELPtr<kel4::IQuery>(), 7, &results, true), ExBase);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(StandinTest, LoadingMarksTheObjectLoadedAndUnloadUndoesIt) {
  KELHandle<IDbObject> value = Handle(kV1);
  EXPECT_FALSE(value.IsLoaded());
  {
    // Dereferencing a handle is what loads the object; IsLoaded by itself only reports the state.
    const KELPtr<IDbObject> object = *value;
    EXPECT_TRUE(object);
    EXPECT_TRUE(value.IsLoaded());
  }
  EXPECT_TRUE(value.IsLoaded()) << "stays loaded when the reference goes";
  value.Unload();
  EXPECT_FALSE(value.IsLoaded());

  // The loaded state belongs to the object and not to the handle: loading through this second
  // handle of another interface type is seen through the first one.
  const KELHandle<IValueAsset> asValue(value);
  EXPECT_TRUE(*asValue);
  EXPECT_TRUE(value.IsLoaded());
}

TEST_F(StandinTest, LoadingOrUnloadingAnInvalidHandleThrows) {
  KELHandle<IDbObject> none;
  // Converting a handle to a kind the object does not have gives an invalid handle and does not
  // throw. The exception comes only when that handle is used to load.
  const KELHandle<IMetaData> wrongKind(Handle(kV1));
  EXPECT_THROW(*none, ExBase);
  EXPECT_THROW(wrongKind.operator->(), ExBase);
  EXPECT_THROW(none.Unload(), ExBase);
  // The failed load through the metadata handle must not have loaded V1 as a side effect.
  EXPECT_FALSE(Handle(kV1).IsLoaded());
}

TEST_F(StandinTest, HandlesReportTheObjectsFlagsAndNames) {
  const KELHandle<IDbObject> plain = Handle(kT0);
  KELHandle<IDbObject> flagged = Handle(kT5);
  EXPECT_FALSE(plain.IsDirty());
  EXPECT_TRUE(plain.IsPersisted());
  EXPECT_FALSE(plain.IsDeleted());
  EXPECT_FALSE(plain.IsTransient());
  EXPECT_TRUE(flagged.IsDirty());
  EXPECT_FALSE(flagged.IsPersisted());
  EXPECT_TRUE(flagged.IsDeleted());
  EXPECT_TRUE(flagged.IsTransient());
  EXPECT_EQ(flagged.GetName(), "T5");
  // Unloading is allowed on a changed object. T5 starts dirty, and its changes are discarded
  // without an error.
  flagged.Unload();
  EXPECT_FALSE(flagged.IsDirty()) << "unloading drops the changes";

  // Plain questions to an empty handle give false, an empty name or a null source. Only loading
  // and unloading throw, so callers may ask these without checking IsValid first.
  const KELHandle<IDbObject> none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_FALSE(none.IsPersisted());
  EXPECT_EQ(none.GetName(), "");
  EXPECT_FALSE(none.GetDataSource());
}

// The index of the object's value type; -1 when its handle is invalid.
int ValueTypeOf(const KELHandle<IDbObject>& object) {
  // The object must be a value or metadata. The conversion to IValueAsset tells which: it gives an
  // invalid handle for metadata, and the metadata handle is then asked instead.
  const KELHandle<IValueAsset> value(object);
  const KELHandle<ITypeAsset> type =
      value.IsValid() ? value.GetValueType() : KELHandle<IMetaData>(object).GetValueType();
  // An invalid type handle must still carry the instance number of the object, so this is checked
  // before validity is.
  EXPECT_EQ(type.GetInstance(), object.GetInstance());
  return type.IsValid() ? type.GetCacheIndex() : -1;
}

// The index of the metadata's owner; -1 when its handle is invalid.
int OwnerOf(const KELHandle<IDbObject>& object) {
  // The owner is asked of the loaded object, not of the handle, so the call loads the metadata and
  // throws for an object of another kind. Callers have to check the kind first.
  const KELHandle<kel4::IAsset> owner = (*KELHandle<IMetaData>(object))->GetOwner();
  EXPECT_EQ(owner.GetInstance(), object.GetInstance());
  return owner.IsValid() ? owner.GetCacheIndex() : -1;
}

TEST_F(StandinTest, ReferencesToMissingOrWrongObjectsAreInvalidHandles) {
  static const struct {
    Object object;
    int valueType;
    int owner;  // metadata only
  } kCases[] = {
      {kV1, kT0, -1},  {kV3, -1, -1},  // V3's type is metadata
      {kM2, kT0, kV1}, {kM4, -1, -1},  // M4: type missing, owner is metadata
      {kM6, kT5, -1},                  // M6: owner missing
  };
  // V3 names M2 as its type, and M2 exists but is not a type, so the result is -1 just as for M4,
  // whose type index 99 is outside the table.
  for (const auto& c : kCases) {
    EXPECT_EQ(ValueTypeOf(Handle(c.object)), c.valueType) << "object " << c.object;
    // Values have no owner, and OwnerOf would throw for them when it loads the invalid metadata
    // handle. The -1 in the rows of V1 and V3 is therefore not compared.
    if (KELHandle<IMetaData>(Handle(c.object)).IsValid()) {
      EXPECT_EQ(OwnerOf(Handle(c.object)), c.owner) << "object " << c.object;
    }
  }
}

TEST_F(StandinTest, VolatileDataSourceIsTheOneItsObjectsComeFrom) {
  const KELPtr<IDataSource> volatileSource = mgr_->GetVolatileDataSource();
  ASSERT_TRUE(volatileSource);
  // These comparisons are of identity: one source must give equal pointers whether it is reached
  // through the manager, a query result or a handle.
  EXPECT_EQ(volatileSource, SourceOf(kV3));
  EXPECT_NE(volatileSource, SourceOf(kT0));
  EXPECT_EQ(SourceOf(kT0), SourceOf(kM2));
  EXPECT_EQ(SourceOf(kT0), Handle(kT0).GetDataSource());
  // M4 has source index -1, which shows up as a null pointer and not as an exception.
  EXPECT_FALSE(SourceOf(kM4));
  EXPECT_EQ(volatileSource->GetSourceName(Handle(kV3)), "volatile");

  Names names;
  std::vector<KELPtr<IDataSource>> sources;
  // The iterator starts on the first source, and AtEnd has to be tested before Current. Current
  // gives access to a smart pointer, so it takes a second dereference to reach the source.
  for (auto it = mgr_->GetDataSources(); !it.AtEnd(); it.Next()) {
    sources.push_back(*it.Current());
    // An empty handle is enough here: the name belongs to the source, whichever object is passed.
    names.push_back((*it.Current())->GetSourceName(KELHandle<IDbObject>()));
  }
  EXPECT_EQ(names, (Names{"project", "volatile"}));
  // The size is asserted before the two elements are indexed.
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], SourceOf(kT0));
  EXPECT_EQ(sources[1], volatileSource);
}

TEST(Standin, WithoutVolatileSourceOrManagersTheyAreNull) {
  // This test does not use the fixture, so it compares the reference count itself. The inner block
  // makes the pointers go before the last check.
  const long baseline = LiveReferences();
  {
    standin::DatabaseSpec spec = Spec();
    spec.volatileSource = -1;
    spec.hasMigrationManager = false;
    // The instance is a temporary, so from the next line on the manager pointer alone keeps the
    // database alive.
    const KELPtr<IDataModelMgr> mgr = IDataModelMgr::GetMgr(standin::CreateInstance(spec));
    ASSERT_TRUE(mgr);
    EXPECT_FALSE(mgr->GetVolatileDataSource());
    EXPECT_FALSE(mgr->GetMigrationManager());
    Results results;
    // Even with volatile objects excluded all seven are listed, because V3's source no longer
    // counts as the volatile one.
    mgr->GetObjectsOfKind(7, &results, false);
    EXPECT_EQ(results.size(), 7u) << "no source is volatile";

    spec.hasManager = false;
    // A database without a manager and a null instance both give a null manager, so callers can
    // test the pointer and need not catch an exception.
    EXPECT_FALSE(IDataModelMgr::GetMgr(standin::CreateInstance(spec)));
    EXPECT_FALSE(IDataModelMgr::GetMgr(KELPtr<kel4::IKELInstance>()));
  }
  EXPECT_EQ(LiveReferences(), baseline);
}

TEST_F(StandinTest, MigrationManagerTellsWhetherMigrationIsEnabled) {
  ASSERT_TRUE(mgr_->GetMigrationManager());
  EXPECT_FALSE(mgr_->GetMigrationManager()->IsMigrationEnabled());
  // The fixture's database has migration off, so the enabled case needs a second one. Its
  // temporaries live until the end of the whole expression, which covers the chained calls.
  standin::DatabaseSpec spec = Spec();
  spec.migrationEnabled = true;
  EXPECT_TRUE(IDataModelMgr::GetMgr(standin::CreateInstance(spec))
                  ->GetMigrationManager()
                  ->IsMigrationEnabled());
}

TEST_F(StandinTest, MultiFileSourceListsItsFilesAndTheLinesOfItsObjects) {
  // Converting between interface pointers queries the object for the other interface. It succeeds
  // for "project" and gives null for the volatile source, as the end of this test checks.
  const KELPtr<IMultiFileDataSource> files(SourceOf(kT0));
  ASSERT_TRUE(files);
  EXPECT_EQ(files->GetSourceName(Handle(kT0)), "project");
  // The list starts with an entry to show that GetFileNames appends and does not replace.
  std::list<std::string> names = {"already there"};
  files->GetFileNames(names);
  EXPECT_EQ(names, (std::list<std::string>{"already there", "project/a.xml", "project/b.xml"}));

  static const struct {
    Object object;
    int line;
  } kLines[] = {
      {kT0, 10}, {kM2, 30}, {kM6, 60}, {kV3, 0},  // from the volatile source
      {kM4, 0},                                   // from no source
  };
  for (const auto& c : kLines) {
    EXPECT_EQ(files->GetLineNumber(Handle(c.object)), c.line) << "object " << c.object;
  }
  EXPECT_EQ(files->GetLineNumber(KELHandle<IDbObject>()), 0);
  // The second database has the same objects at the same indexes. A lookup that ignored the
  // instance number would find T0 there and answer 10 instead of 0.
  const KELPtr<kel4::IKELInstance> other = standin::CreateInstance(Spec());
  ASSERT_NE(standin::InstanceNumber(other), standin::InstanceNumber(instance_));
  EXPECT_EQ(files->GetLineNumber(KELHandle<IDbObject>(kT0, standin::InstanceNumber(other))), 0)
      << "an object of another instance";

  EXPECT_FALSE(KELPtr<IMultiFileDataSource>(mgr_->GetVolatileDataSource()));
}

TEST_F(StandinTest, ShutdownAndTerminateAreRecordedInTheState) {
  // The state is held in a local copy, so it has to be fetched again after each step to see a
  // change.
  standin::InstanceState state = standin::GetState(instance_);
  EXPECT_FALSE(state.shutDown || state.terminated || state.managerTerminated);
  // The three flags are independent. Shutdown does not terminate, the manager can still be
  // terminated afterwards, and terminating the manager leaves the instance's own flag unset.
  instance_->Shutdown();
  state = standin::GetState(instance_);
  EXPECT_TRUE(state.shutDown);
  EXPECT_FALSE(state.terminated || state.managerTerminated);
  EXPECT_TRUE(mgr_->Terminate());
  EXPECT_TRUE(standin::GetState(instance_).managerTerminated);
  EXPECT_FALSE(standin::GetState(instance_).terminated);
  EXPECT_TRUE(instance_->Terminate());
  EXPECT_TRUE(standin::GetState(instance_).terminated);
}

TEST_F(StandinTest, TerminatedManagerRefusesWork) {
  // The query has to be parsed before Terminate, because ParseQuery is itself one of the calls
  // refused afterwards.
  const KELPtr<kel4::IQuery> query = mgr_->ParseQuery("IS_LOADED");
  ASSERT_TRUE(mgr_->Terminate());
  static const struct {
    const char* name;
    // These lambdas capture nothing, so a plain function pointer can hold them; the manager and
    // the query are passed in as arguments.
    void (*call)(IDataModelMgr&, const KELPtr<kel4::IQuery>&);
  } kCalls[] = {
      {"GetObjectsOfKind",
       [](IDataModelMgr& m, const KELPtr<kel4::IQuery>&) {
         Results r;
         m.GetObjectsOfKind(7, &r, true);
       }},
      {"ExecuteQuery(text)",
       [](IDataModelMgr& m, const KELPtr<kel4::IQuery>&) {
         Results r;
         m.ExecuteQuery("select object where IS_LOADED", &r, true);
       }},
      {"ExecuteQuery(query)",
       [](IDataModelMgr& m, const KELPtr<kel4::IQuery>& q) {
         Results r;
         m.ExecuteQuery(q, 7, &r, true);
       }},
      {"ParseQuery",
       [](IDataModelMgr& m, const KELPtr<kel4::IQuery>&) { m.ParseQuery("IS_LOADED"); }},
      {"GetDataSources", [](IDataModelMgr& m, const KELPtr<kel4::IQuery>&) { m.GetDataSources(); }},
      {"GetVolatileDataSource",
       [](IDataModelMgr& m, const KELPtr<kel4::IQuery>&) { m.GetVolatileDataSource(); }},
      {"GetMigrationManager",
       [](IDataModelMgr& m, const KELPtr<kel4::IQuery>&) { m.GetMigrationManager(); }},
  };
  for (const auto& c : kCalls) EXPECT_THROW(c.call(*mgr_.Get(), query), ExBase) << c.name;
}

TEST_F(StandinTest, DatabaseLivesWhileAnyOfItsInterfacesIsHeld) {
  // A handle holds no reference, only an instance number and an index. It can thus outlive the
  // database and show whether the database is still there.
  const KELHandle<IDbObject> handle = Handle(kM2);
  KELPtr<kel4::IQuery> query = mgr_->ParseQuery("IS_LOADED");
  KELPtr<IDataSource> source = SourceOf(kM2);
  KELPtr<IMetaData> object = *KELHandle<IMetaData>(handle);
  // From here on the query, the source and the loaded object are all that keep the database alive.
  // They are released one at a time, and the handle must stay valid until the last is gone.
  all_.clear();
  mgr_.Reset(nullptr);
  instance_.Reset(nullptr);
  EXPECT_TRUE(handle.IsValid());
  query.Reset(nullptr);
  EXPECT_TRUE(handle.IsValid());
  source.Reset(nullptr);
  EXPECT_TRUE(handle.IsValid());
  // The object is now the only holder, and following its reference to the owner must still work.
  EXPECT_TRUE(object->GetOwner().IsValid());
  object.Reset(nullptr);
  EXPECT_FALSE(handle.IsValid()) << "the last reference has freed the database";
  // A handle to a freed database answers like an empty one and does not touch freed memory.
  EXPECT_EQ(handle.GetName(), "");
}

// Each named operation, called once on the database of the fixture.
struct Operation {
  // The name of the fault point as FailCall expects it. It must match exactly, or the fault never
  // fires and the test fails.
  const char* name;
  // A std::function, because the operations capture the fixture and local handles.
  std::function<void()> call;
};

TEST_F(StandinTest, EveryOperationCanBeMadeToThrow) {
  // M2 suits every entry that needs an object: it is metadata with a valid owner and type, so no
  // operation fails for a reason other than the fault.
  const KELHandle<IDbObject> meta = Handle(kM2);
  const KELPtr<IMultiFileDataSource> files(SourceOf(kT0));
  ASSERT_TRUE(files);
  // The bare conversions use braces on purpose. Written as a statement with parentheses,
  // KELHandle<IMetaData>(meta) would declare a new variable called meta and convert nothing.
  const Operation kOperations[] = {
      {"IDataModelMgr::GetMgr", [&] { IDataModelMgr::GetMgr(instance_); }},
      {"IDataModelMgr::GetObjectsOfKind",
       [&] {
         Results r;
         mgr_->GetObjectsOfKind(7, &r, true);
       }},
      {"IDataModelMgr::ExecuteQuery",
       [&] {
         Results r;
         mgr_->ExecuteQuery("select object where IS_LOADED", &r, true);
       }},
      {"IDataModelMgr::ParseQuery", [&] { mgr_->ParseQuery("IS_LOADED"); }},
      {"IDataModelMgr::GetDataSources", [&] { mgr_->GetDataSources(); }},
      {"IDataModelMgr::GetVolatileDataSource", [&] { mgr_->GetVolatileDataSource(); }},
      {"IDataModelMgr::GetMigrationManager", [&] { mgr_->GetMigrationManager(); }},
      {"IKELInstance::Shutdown", [&] { instance_->Shutdown(); }},
      {"CQueryResult::GetDbObject", [&] { all_[kM2].GetDbObject(); }},
      {"CQueryResult::GetDataSource", [&] { all_[kM2].GetDataSource(); }},
      {"KELHandle::AssignCast", [&] { KELHandle<IMetaData>{meta}; }},
      {"KELHandle::Load", [&] { *meta; }},
      {"KELHandle::Unload", [&] { KELHandle<IDbObject>(meta).Unload(); }},
      {"KELHandle::GetName", [&] { meta.GetName(); }},
      {"KELHandle::GetURI", [&] { meta.GetURI(); }},
      {"KELHandle::GetDataSource", [&] { meta.GetDataSource(); }},
      {"KELHandle::GetDbObjectId", [&] { meta.GetDbObjectId(); }},
      {"KELHandle::GetVersionId", [&] { meta.GetVersionId(); }},
      {"KELHandle::GetRuntimeTypeId", [&] { meta.GetRuntimeTypeId(); }},
      {"KELHandle::GetValueType", [&] { KELHandle<IMetaData>(meta).GetValueType(); }},
      {"IMetaData::GetOwner", [&] { (*KELHandle<IMetaData>(meta))->GetOwner(); }},
      {"IKELUnknown::QueryInterface", [&] { KELPtr<IMultiFileDataSource>{SourceOf(kT0)}; }},
      {"IDataSource::GetSourceName", [&] { files->GetSourceName(meta); }},
      {"IMultiFileDataSource::GetFileNames",
       [&] {
         std::list<std::string> names;
         files->GetFileNames(names);
       }},
      {"IMultiFileDataSource::GetLineNumber", [&] { files->GetLineNumber(meta); }},
  };
  // Each operation runs three times: once unarmed, once with the fault, once after it. Some pass
  // several fault points, such as GetOwner, which converts and loads first, but only calls of the
  // named one count, so exactly one fault fires. Operations in the table must therefore be
  // repeatable.
  for (const Operation& operation : kOperations) {
    ClearFaults();
    operation.call();  // earlier calls do not count towards the fault
    FailCall(operation.name, 1);
    EXPECT_THROW(operation.call(), ExBase) << operation.name;
    EXPECT_EQ(FaultsFired(), 1) << operation.name;
    EXPECT_NO_THROW(operation.call()) << operation.name << ", the call after the fault";
  }
}

TEST_F(StandinTest, BoolOperationsFailByReturningFalse) {
  // T0 is valid, loaded and persisted, so each of its operations normally returns true and a false
  // can come only from the fault.
  const KELHandle<IDbObject> loaded = Handle(kT0);
  standin::DatabaseSpec spec = Spec();
  // Migration is enabled in a database of its own for the same reason: in the fixture's one, false
  // is the ordinary answer.
  spec.migrationEnabled = true;
  const KELPtr<kel4::IMigrationManager> migration =
      IDataModelMgr::GetMgr(standin::CreateInstance(spec))->GetMigrationManager();
  const struct {
    const char* name;
    std::function<bool()> call;
  } kOperations[] = {
      {"KELHandle::IsValid", [&] { return loaded.IsValid(); }},
      {"KELHandle::IsLoaded", [&] { return loaded.IsLoaded(); }},
      {"KELHandle::IsPersisted", [&] { return loaded.IsPersisted(); }},
      {"IMigrationManager::IsMigrationEnabled", [&] { return migration->IsMigrationEnabled(); }},
  };
  for (const auto& operation : kOperations) {
    ClearFaults();
    // Arming the second call shows both sides of the fault: true, false, true.
    FailCall(operation.name, 2);
    EXPECT_TRUE(operation.call()) << operation.name << ", first call";
    EXPECT_FALSE(operation.call()) << operation.name << ", second call";
    EXPECT_TRUE(operation.call()) << operation.name << ", third call";
    EXPECT_EQ(FaultsFired(), 1) << operation.name;
  }
}

TEST_F(StandinTest, FailedTerminateReturnsFalseAndChangesNothing) {
  // Faults on different operations can be armed together, and each keeps its own count: both fire
  // on the first call of their operation.
  FailCall("IDataModelMgr::Terminate", 1);
  FailCall("IKELInstance::Terminate", 1);
  EXPECT_FALSE(mgr_->Terminate());
  EXPECT_FALSE(instance_->Terminate());
  EXPECT_FALSE(standin::GetState(instance_).managerTerminated);
  EXPECT_FALSE(standin::GetState(instance_).terminated);
  Results results;
  // A terminated manager would throw here, so this shows that the failed Terminate left it
  // working.
  EXPECT_NO_THROW(mgr_->GetObjectsOfKind(7, &results, true));
  EXPECT_TRUE(mgr_->Terminate());
  EXPECT_TRUE(instance_->Terminate());
  EXPECT_EQ(FaultsFired(), 2);
}

TEST_F(StandinTest, FaultOnceFailsOnlyTheNthCall) {
  FailCall("IDataModelMgr::GetObjectsOfKind", 2);
  Results results;
  EXPECT_NO_THROW(mgr_->GetObjectsOfKind(1, &results, true));
  EXPECT_THROW(mgr_->GetObjectsOfKind(1, &results, true), ExBase);
  // Mask 1 lists T0 and T5, so the first call gives two entries. A failed call that had listed
  // before throwing would make it four.
  EXPECT_EQ(results.size(), 2u) << "the failed call listed nothing";
  EXPECT_NO_THROW(mgr_->GetObjectsOfKind(1, &results, true));
  EXPECT_NO_THROW(mgr_->GetObjectsOfKind(1, &results, true));
  EXPECT_EQ(FaultsFired(), 1);
}

TEST_F(StandinTest, FaultFromThenOnFailsTheNthAndEveryLaterCall) {
  FailCall("KELHandle::GetName", 2, FaultMode::kFromThenOn);
  const KELHandle<IDbObject> object = Handle(kT0);
  EXPECT_EQ(object.GetName(), "T0");
  // Calls 2, 3 and 4 all fail, and each counts as a fault fired, hence the 3 below. In the default
  // mode only call 2 would have failed.
  for (int i = 0; i < 3; ++i) EXPECT_THROW(object.GetName(), ExBase) << "call " << i + 2;
  EXPECT_EQ(object.GetURI(), "") << "other operations still work";
  EXPECT_EQ(FaultsFired(), 3);
}

TEST_F(StandinTest, FaultOnAnyCallCountsEveryOperation) {
  const KELHandle<IDbObject> object = Handle(kT0);
  // Resets the count after the handle was taken, because GetDbObject would otherwise be part of
  // it.
  ClearFaults();
  FailAnyCall(3);
  // GetName is call 1, IsLoaded call 2 and IsValid call 3, which fails although T0 is valid. The
  // failing call is counted too, so the total after the next GetName is 4.
  EXPECT_EQ(object.GetName(), "T0");
  EXPECT_TRUE(object.IsLoaded());
  EXPECT_FALSE(object.IsValid()) << "the third call";
  EXPECT_EQ(object.GetName(), "T0");
  EXPECT_EQ(CallCount(), 4);
  EXPECT_EQ(FaultsFired(), 1);

  ClearFaults();
  FailAnyCall(2, FaultMode::kFromThenOn);
  // The effect depends on the operation hit: calls 2 and 4 return false and call 3 throws, which
  // makes three faults in four calls.
  EXPECT_TRUE(object.IsValid());
  EXPECT_FALSE(object.IsValid());
  EXPECT_THROW(object.GetName(), ExBase);
  EXPECT_FALSE(object.IsLoaded());
  EXPECT_EQ(FaultsFired(), 3);
}

TEST_F(StandinTest, CallsAreCountedAndRecordedWithoutReferenceCounting) {
  const KELHandle<IDbObject> object = Handle(kT0);
  ClearFaults();
  RecordCalls(true);
  {
    const KELPtr<IDataModelMgr> copy(mgr_);  // AddRef and Release pass no fault point
  }
  object.IsValid();
  object.GetName();
  // Storing the returned pointer adds nothing to the log: only the query result's own call is
  // counted.
  KELPtr<IDataSource> source = all_[kT0].GetDataSource();
  EXPECT_EQ(CallCount(), 3);
  EXPECT_EQ(CallLog(),
            (Names{"KELHandle::IsValid", "KELHandle::GetName", "CQueryResult::GetDataSource"}));

  // The fault is armed only to be removed again. The GetName after ClearFaults would throw if it
  // had survived.
  FailCall("KELHandle::GetName", 1);
  ClearFaults();
  EXPECT_EQ(CallCount(), 0);
  EXPECT_TRUE(CallLog().empty());
  EXPECT_EQ(object.GetName(), "T0") << "ClearFaults removed the fault";
  EXPECT_EQ(CallLog(), Names{"KELHandle::GetName"}) << "recording stays on";
  RecordCalls(false);
  object.GetName();
  EXPECT_EQ(CallLog().size(), 1u);
  // Counting goes on when recording is off: two GetName calls since ClearFaults, but only the
  // first is in the log.
  EXPECT_EQ(CallCount(), 2);
}

// Walks a client's whole use of a database.
void UseDatabase() {
  // Everything is held in locals and temporaries, so an exception at any point has to release all
  // of it during unwinding.
  const KELPtr<IDataModelMgr> mgr = IDataModelMgr::GetMgr(standin::CreateInstance(Spec()));
  Results results;
  mgr->GetObjectsOfKind(7, &results, true);
  for (const CQueryResult& result : results) {
    const KELHandle<IDbObject> object = result.GetDbObject();
    // IsValid reports a fault by returning false, so a fault here skips the object and the walk
    // goes on without an exception.
    if (!object.IsValid()) continue;
    const KELPtr<IMultiFileDataSource> files(result.GetDataSource());
    // The pointer is null for V3, whose source has no files, and for M4, which has no source.
    if (files) files->GetLineNumber(object);
    const KELHandle<IMetaData> meta(object);
    if (meta.IsValid()) (*meta)->GetOwner();
  }
  Results loaded;
  mgr->ExecuteQuery(mgr->ParseQuery("NOT(USES_LATEST_TYPE)"), 6, &loaded, true);
  // Copying the results takes further references, which have to be given back as well.
  Results copy(loaded);
  mgr->GetVolatileDataSource();
  for (auto it = mgr->GetDataSources(); !it.AtEnd(); it.Next()) {
    (*it.Current())->GetSourceName(KELHandle<IDbObject>());
  }
  mgr->GetMigrationManager()->IsMigrationEnabled();
  mgr->Terminate();
}

TEST_F(StandinTest, AFaultAtAnyCallLeavesNoReference) {
  // The fixture's database is alive throughout, so the count is compared with this value and not
  // with zero.
  const long before = LiveReferences();
  int thrown = 0;
  long n = 1;
  // Run n fails the nth call of the walk, whichever operation that is, so every call gets its
  // turn. The first run in which no fault fires has gone past the last call and ends the loop;
  // 1000 is a limit in case that never happens.
  for (;; ++n) {
    ClearFaults();
    FailAnyCall(n);
    try {
      UseDatabase();
    } catch (const ExBase&) {
      ++thrown;
    }
    EXPECT_EQ(LiveReferences(), before) << "fault at call " << n;
    if (FaultsFired() == 0 || n == 1000) break;
  }
  EXPECT_LT(n, 1000) << "the walk never ran without a fault";
  // Not every run throws, since the operations returning bool fail silently. The bound makes sure
  // that a good number of runs did leave by an exception, the path on which references could be
  // lost.
  EXPECT_GT(thrown, 10);
}

}  // namespace
