// Mounting a database from a project file and its data files.
#include "datamodel/standin/mount.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "datamodel/standin/testing.h"

namespace {

using namespace kel4;

const std::string kFolder = std::string(KELV_TEST_DATA) + "/mount/";

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override { references_ = kel4::testing::LiveReferences(); }
  void TearDown() override { EXPECT_EQ(kel4::testing::LiveReferences(), references_); }

  static std::vector<CQueryResult> List(const KELPtr<IKELInstance>& instance, int kinds) {
    std::vector<CQueryResult> results;
    IDataModelMgr::GetMgr(instance)->GetObjectsOfKind(kinds, &results, true);
    return results;
  }

  // The names of every object of instance, in file order.
  static std::vector<std::string> Names(const KELPtr<IKELInstance>& instance) {
    std::vector<std::string> names;
    for (const CQueryResult& result : List(instance, kAllObjects)) {
      names.push_back(KELHandle<IDbObject>(result.GetDbObject()).GetName());
    }
    return names;
  }

 private:
  long references_ = 0;
};

TEST_F(MountTest, ReadsEveryFileItCanAndSaysWhichItCouldNot) {
  const standin::MountResult mount = standin::Mount(kFolder + "project.kelproj", false);
  ASSERT_TRUE(mount.instance);
  EXPECT_FALSE(mount.mounted);
  ASSERT_EQ(mount.problems.size(), 2u);
  EXPECT_EQ(mount.problems[0].rfind(kFolder + "missing.kel", 0), 0u) << mount.problems[0];
  EXPECT_EQ(mount.problems[1].rfind(kFolder + "malformed.kel, line ", 0), 0u) << mount.problems[1];

  // One multi-file source lists every file the project names, unreadable ones too.
  ConstIterator<KELPtr<IDataSource>> sources =
      IDataModelMgr::GetMgr(mount.instance)->GetDataSources();
  ASSERT_FALSE(sources.AtEnd());
  const KELPtr<IMultiFileDataSource> files(*sources.Current());
  ASSERT_TRUE(files);
  std::list<std::string> names;
  files->GetFileNames(names);
  EXPECT_EQ(names, (std::list<std::string>{kFolder + "first.kel", kFolder + "second file.kel",
                                           kFolder + "missing.kel", kFolder + "malformed.kel"}));
  EXPECT_EQ(files->GetSourceName(KELHandle<IDbObject>()), kFolder + "project.kelproj");

  // The objects of the two readable files, in file order, with the line of each.
  const std::vector<CQueryResult> all = List(mount.instance, kAllObjects);
  ASSERT_EQ(all.size(), 5u);
  const struct {
    const char* name;
    int line;  // where the object's start tag ends
  } expected[] = {{"Pump", 3}, {"P-1", 6}, {"unit", 4}, {"orphan", 7}, {"old", 9}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const KELHandle<IDbObject> object = all[i].GetDbObject();
    EXPECT_EQ(object.GetName(), expected[i].name);
    EXPECT_EQ(files->GetLineNumber(object), expected[i].line) << expected[i].name;
    EXPECT_EQ(all[i].GetDataSource(), KELPtr<IDataSource>(files.Get()));
  }
  const KELHandle<IDbObject> value = all[1].GetDbObject();
  EXPECT_EQ(value.GetDbObjectId().GetStr(), "{00000002-0000-0000-0000-000000000000}");
  EXPECT_EQ(value.GetVersionId().GetStr(), "{0000000a-0000-0000-0000-000000000000}");
  EXPECT_EQ(value.GetRuntimeTypeId().ToString(), "{00000001-0000-0000-0000-000000000000}");
  EXPECT_EQ(value.GetURI(), "kel:/p1");
}

TEST_F(MountTest, ReferencesResolveByIdAndKind) {
  const standin::MountResult mount = standin::Mount(kFolder + "project.kelproj", false);
  const std::vector<CQueryResult> meta = List(mount.instance, kMetaData);
  ASSERT_EQ(meta.size(), 2u);
  const KELHandle<IMetaData> unit = meta[0].GetDbObject();
  const KELHandle<IMetaData> orphan = meta[1].GetDbObject();
  EXPECT_TRUE(unit.GetValueType().IsValid());
  EXPECT_EQ(KELHandle<IDbObject>(unit.GetValueType()).GetName(), "Pump");
  EXPECT_TRUE(KELHandle<IDbObject>((*unit)->GetOwner()).IsValid());
  EXPECT_FALSE(orphan.GetValueType().IsValid()) << "its type names a value asset";
  EXPECT_FALSE(KELHandle<IDbObject>((*orphan)->GetOwner()).IsValid()) << "its owner is unknown";
}

TEST_F(MountTest, MigrationMovesEveryObjectWithAKnownType) {
  for (bool migrate : {false, true}) {
    SCOPED_TRACE(migrate);
    const standin::MountResult mount = standin::Mount(kFolder + "project.kelproj", migrate);
    const KELPtr<IDataModelMgr> model = IDataModelMgr::GetMgr(mount.instance);
    std::vector<CQueryResult> outdated;
    model->ExecuteQuery(model->ParseQuery("NOT(USES_LATEST_TYPE)"), 6, &outdated, true);
    // The orphan names no valid type and cannot be migrated.
    EXPECT_EQ(outdated.size(), migrate ? 1u : 2u);
    EXPECT_EQ(model->GetMigrationManager()->IsMigrationEnabled(), migrate);
  }
}

TEST_F(MountTest, AProjectFileThatCannotBeReadMountsNothing) {
  for (const char* name : {"absent.kelproj", "malformed.kel"}) {
    SCOPED_TRACE(name);
    const standin::MountResult mount = standin::Mount(kFolder + name, false);
    EXPECT_FALSE(mount.instance);
    EXPECT_FALSE(mount.mounted);
    EXPECT_EQ(mount.problems.size(), 1u);
  }
}

// An id names one object. Each later object that has an id already taken is a
// problem naming both places, and it is left out: the first object keeps the id,
// and references to it resolve to the first.
TEST_F(MountTest, ADuplicateIdIsAProblemAndTheFirstObjectKeepsTheId) {
  const std::string folder = kFolder + "duplicates/";
  const std::string type = "{00000011-0000-0000-0000-000000000000}";
  const std::string value = "{00000012-0000-0000-0000-000000000000}";
  auto duplicate = [&](const std::string& at, const std::string& id, const std::string& first) {
    return folder + at + ": duplicate id " + id + ", first at " + folder + first;
  };
  const struct {
    const char* project;
    std::vector<std::string> problems;
    std::vector<std::string> names;
  } cases[] = {
      {"within.kelproj",
       {duplicate("within.kel, line 4", "{00000021-0000-0000-0000-000000000000}",
                  "within.kel, line 3")},
       {"Valve", "V-1", "V-2"}},
      {"across.kelproj",
       {duplicate("across.kel, line 3", value, "types.kel, line 4")},
       {"Valve", "V-1"}},
      {"kinds.kelproj",
       {duplicate("kinds.kel, line 4", type, "types.kel, line 3")},
       {"Valve", "V-1", "V-1 unit"}},
      {"twice.kelproj",
       {duplicate("types.kel, line 3", type, "types.kel, line 3"),
        duplicate("types.kel, line 4", value, "types.kel, line 4")},
       {"Valve", "V-1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    const standin::MountResult mount = standin::Mount(folder + c.project, false);
    ASSERT_TRUE(mount.instance);
    EXPECT_FALSE(mount.mounted);
    EXPECT_EQ(mount.problems, c.problems);
    EXPECT_EQ(Names(mount.instance), c.names);
  }

  // The metadata names the id that a type and a value share: its type is the type.
  const standin::MountResult mount = standin::Mount(folder + "kinds.kelproj", false);
  const std::vector<CQueryResult> meta = List(mount.instance, kMetaData);
  ASSERT_EQ(meta.size(), 1u);
  const KELHandle<IMetaData> unit = meta[0].GetDbObject();
  ASSERT_TRUE(unit.GetValueType().IsValid());
  EXPECT_EQ(KELHandle<IDbObject>(unit.GetValueType()).GetName(), "Valve");
  EXPECT_EQ(KELHandle<IDbObject>((*unit)->GetOwner()).GetName(), "V-1");
}

}  // namespace
