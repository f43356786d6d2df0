// Mounting a database from a project file and its data files.
#include "datamodel/standin/mount.h"

#include <gtest/gtest.h>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLFileMgr.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checks/xml/projecturis.h"
#include "checks/xml/xmltestsupport.h"
#include "generatedxml.h"
#include "hostmemory.h"
#include "checks/xml/xmlplatformguard.h"
#include "datamodel/standin/testing.h"
#include "log/standin/testing.h"
#include "loopbacklistener.h"
#include "reportrule.h"
#include "temporaryfolder.h"

namespace {

using namespace kel4;
using testsupport::NestedEntities;
using testsupport::Repeated;

const std::string kFolder = std::string(KELV_TEST_DATA) + "/mount/";

// What a mount gave, in a form that can be compared and printed whole.
struct Outcome {
  bool instance = false;
  bool mounted = false;
  std::vector<std::string> problems;
  std::vector<std::string> files;    // the file names of the project's data source
  std::vector<std::string> objects;  // the name of every object, in file order

  bool operator==(const Outcome& other) const {
    return std::tie(instance, mounted, problems, files, objects) ==
           std::tie(other.instance, other.mounted, other.problems, other.files, other.objects);
  }
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  auto list = [&](const char* title, const std::vector<std::string>& items) {
    *out << "\n  " << title << ":";
    for (const std::string& item : items) *out << "\n    [" << item << "]";
  };
  *out << "instance " << outcome.instance << ", mounted " << outcome.mounted;
  list("problems", outcome.problems);
  list("files", outcome.files);
  list("objects", outcome.objects);
}

Outcome OutcomeOf(const standin::MountResult& mount) {
  Outcome outcome;
  outcome.instance = static_cast<bool>(mount.instance);
  outcome.mounted = mount.mounted;
  outcome.problems = mount.problems;
  if (!mount.instance) return outcome;
  const KELPtr<IDataModelMgr> model = IDataModelMgr::GetMgr(mount.instance);
  ConstIterator<KELPtr<IDataSource>> sources = model->GetDataSources();
  const KELPtr<IMultiFileDataSource> files(*sources.Current());
  std::list<std::string> names;
  files->GetFileNames(names);
  outcome.files.assign(names.begin(), names.end());
  std::vector<CQueryResult> all;
  model->GetObjectsOfKind(kAllObjects, &all, true);
  for (const CQueryResult& result : all) {
    outcome.objects.push_back(KELHandle<IDbObject>(result.GetDbObject()).GetName());
  }
  return outcome;
}

// An outcome as bytes and back: each list is its count, then each string is its
// length and its bytes.
void Put(std::string* out, const std::string& text) {
  *out += std::to_string(text.size()) + ":" + text;
}
void Put(std::string* out, const std::vector<std::string>& items) {
  Put(out, std::to_string(items.size()));
  for (const std::string& item : items) Put(out, item);
}
std::string Serialized(const Outcome& outcome) {
  std::string out;
  Put(&out, std::string(outcome.instance ? "1" : "0") + (outcome.mounted ? "1" : "0"));
  for (const auto* list : {&outcome.problems, &outcome.files, &outcome.objects}) Put(&out, *list);
  return out;
}
bool Take(std::istringstream& in, std::string* text) {
  std::size_t size = 0;
  if (!(in >> size) || in.get() != ':') return false;
  text->resize(size);
  return static_cast<bool>(in.read(&(*text)[0], static_cast<std::streamsize>(size)));
}
bool Take(std::istringstream& in, std::vector<std::string>* items) {
  std::string count;
  if (!Take(in, &count)) return false;
  items->resize(std::stoul(count));
  for (std::string& item : *items) {
    if (!Take(in, &item)) return false;
  }
  return true;
}
bool Deserialized(const std::string& bytes, Outcome* outcome) {
  std::istringstream in(bytes);
  std::string flags;
  if (!Take(in, &flags) || flags.size() != 2) return false;
  outcome->instance = flags[0] == '1';
  outcome->mounted = flags[1] == '1';
  return Take(in, &outcome->problems) && Take(in, &outcome->files) && Take(in, &outcome->objects);
}

// A project file naming each of uris, one entry a line from line 3 on. The blank in
// front of the element holding the URI makes that element the entry's second child.
std::string ProjectNaming(const std::vector<std::string>& uris) {
  std::string text = "<?xml version=\"1.0\"?>\n<project>\n";
  for (const std::string& uri : uris) {
    text += "  <attrVal name=\"uri\"> <string>" + uri + "</string></attrVal>\n";
  }
  return text + "</project>\n";
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mount run in a child process, so that a mount that blocks fails the test instead
// of hanging it: the child is killed when it has not ended within a bound that only
// tells a hang from a mount. The child works in folder (empty: this one). The
// connections made to listener meanwhile are counted.
struct ChildMount {
  bool ended = false;  // the child ended in time and gave its outcome
  Outcome outcome;
  int connections = 0;
};

ChildMount MountInChild(const std::string& project, const std::string& folder = std::string(),
                        testsupport::LoopbackListener* listener = nullptr) {
  constexpr std::chrono::seconds kHang(30);
  const int connectionsBefore = listener != nullptr ? listener->Connections() : 0;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(pipeFds[0]);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(3);
    const std::string bytes = Serialized(OutcomeOf(standin::Mount(project, false)));
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(pipeFds[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) _exit(4);
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipeFds[1]);
  ChildMount result;
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + kHang;
  bool open = true;
  while (open && std::chrono::steady_clock::now() < deadline) {
    pollfd fds = {pipeFds[0], POLLIN, 0};
    if (poll(&fds, 1, 100) <= 0) continue;
    if (fds.revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
      if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
      open = n > 0;
    }
  }
  close(pipeFds[0]);
  if (open) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  result.ended = !open && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 Deserialized(bytes, &result.outcome);
  if (listener != nullptr) result.connections = listener->Connections() - connectionsBefore;
  return result;
}

class MountTest : public ::testing::Test {
 protected:
  void SetUp() override { references_ = kel4::testing::LiveReferences(); }
  void TearDown() override { EXPECT_EQ(kel4::testing::LiveReferences(), references_); }

  static std::vector<CQueryResult> List(const KELPtr<IKELInstance>& instance, int kinds) {
    std::vector<CQueryResult> results;
    IDataModelMgr::GetMgr(instance)->GetObjectsOfKind(kinds, &results, true);
    return results;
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
    EXPECT_EQ(OutcomeOf(mount).objects, c.names);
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

// An outcome with an instance: mounted exactly when there is no problem.
Outcome Instance(std::vector<std::string> problems, std::vector<std::string> files,
                 std::vector<std::string> objects) {
  Outcome outcome;
  outcome.instance = true;
  outcome.mounted = problems.empty();
  outcome.problems = std::move(problems);
  outcome.files = std::move(files);
  outcome.objects = std::move(objects);
  return outcome;
}

// Mounts the project file project.kelproj of folder, in a child, from two places: by
// its absolute path from the root folder, and by its bare name from folder itself.
// Either way the outcome is expected(prefix), prefix being what the project's path
// has before its name, and no connection reaches listener.
void ExpectFromEitherFolder(const testsupport::TemporaryFolder& folder,
                            const std::function<Outcome(const std::string& prefix)>& expected,
                            testsupport::LoopbackListener* listener = nullptr) {
  const struct {
    std::string prefix;
    std::string workingFolder;
  } viewpoints[] = {{folder.Path(), "/"}, {"", folder.Path()}};
  for (const auto& from : viewpoints) {
    SCOPED_TRACE("from " + from.workingFolder);
    const ChildMount mount =
        MountInChild(from.prefix + "project.kelproj", from.workingFolder, listener);
    ASSERT_TRUE(mount.ended);
    EXPECT_EQ(mount.connections, 0);
    EXPECT_EQ(mount.outcome, expected(from.prefix));
  }
}

// The objects of first.kel.
const std::vector<std::string> kFirstObjects = {"Pump", "P-1"};

// An entry nested in another is read too, after the one that holds it; a problem
// about an entry names the line of the element holding its URI.
TEST_F(MountTest, AnEntryNestedInAnotherIsRead) {
  // The problem of missing.kel, as a project naming it one entry after another has it.
  const standin::MountResult flat = standin::Mount(kFolder + "project.kelproj", false);
  ASSERT_FALSE(flat.problems.empty());
  ASSERT_EQ(flat.problems[0].rfind(kFolder + "missing.kel, ", 0), 0u) << flat.problems[0];

  EXPECT_EQ(OutcomeOf(standin::Mount(kFolder + "nested.kelproj", false)),
            Instance({flat.problems[0],
                      kFolder + "nested.kelproj, line 10: the URI 'ftp://host/x.kel' has the "
                                "scheme 'ftp'; a data file is named by a path or a file: URI"},
                     {kFolder + "first.kel", kFolder + "missing.kel", kFolder + "ftp://host/x.kel"},
                     kFirstObjects));
}

// An entry whose URI is written through an entity reference is told by the line of
// the reference, the node that holds the URI.
TEST_F(MountTest, AURIWrittenThroughAnEntityNamesTheLineOfItsReference) {
  const testsupport::TemporaryFolder folder;
  const std::string project = folder.Write(
      "project.kelproj",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE project [\n"
      "<!ENTITY e \"ftp:x.kel\">\n]>\n<project>\n  <attrVal name=\"uri\">\n\n"
      "  &e;</attrVal>\n</project>\n");
  EXPECT_EQ(OutcomeOf(standin::Mount(project, false)),
            Instance({project + ", line 8: the URI 'ftp:x.kel' has the scheme 'ftp'; a data file "
                                "is named by a path or a file: URI"},
                     {folder / "ftp:x.kel"}, {}));
}

// The mount reads the entries that the project-file check lists (ListProjectURIs),
// and no others: the value of the first child node of each entry's second child
// node, entries at any depth in document order, up to the first entry that cannot
// be read.
TEST_F(MountTest, ReadsTheEntriesTheProjectListingLists) {
  const struct {
    const char* shape;
    const char* content;  // of the element project
    std::vector<std::string> names;
    const char* dtd = "";  // the internal DTD subset
  } cases[] = {
      {"indented",
       R"(
  <attrVal name="uri">
    <string>a%20b.kel</string>
  </attrVal>
  <attrVal name="uri">
    <string>c.kel</string>
  </attrVal>
)",
       {"a b.kel", "c.kel"}},
      {"at any depth, in document order",
       R"(<group><attrVal name="uri"> <string>a.kel</string></attrVal></group>)"
       R"(<attrVal name="title"> <x/><attrVal name="uri"> <s>b.kel</s></attrVal></attrVal>)"
       R"(<attrVal name="uri"> <s>c.kel</s> <attrVal name="uri"> <s>d.kel</s></attrVal></attrVal>)"
       R"(<attrVal name="uri"> <s>e.kel</s></attrVal>)",
       {"a.kel", "b.kel", "c.kel", "d.kel", "e.kel"}},
      {"names other than uri are skipped",
       R"(<attrVal name="URI"> <s>a.kel</s></attrVal><attrVal name="uri "> <s>b.kel</s></attrVal>)"
       R"(<attrVal name="uri"> <s>c.kel</s></attrVal>)",
       {"c.kel"}},
      {"the second child node, of any kind",
       R"(<attrVal name="uri"><!-- --><s>a.kel</s></attrVal>)"
       R"(<attrVal name="uri">text<s>b.kel</s><s>c.kel</s></attrVal>)",
       {"a.kel", "b.kel"}},
      {"the first child node of it",
       R"(<attrVal name="uri"> <s>a<!-- -->b.kel</s></attrVal>)"
       R"(<attrVal name="uri"> <s>c&amp;d.kel<![CDATA[e]]></s></attrVal>)",
       {"a", "c&d.kel"}},
      {"no second child ends the listing",
       R"(<attrVal name="uri"> <s>a.kel</s></attrVal><attrVal name="uri"><s>b.kel</s></attrVal>)"
       R"(<attrVal name="uri"> <s>c.kel</s></attrVal>)",
       {"a.kel"}},
      {"a second child without a child ends it",
       R"(<attrVal name="uri"> <s>a.kel</s></attrVal><attrVal name="uri"> <s/></attrVal>)"
       R"(<attrVal name="uri"> <s>c.kel</s></attrVal>)",
       {"a.kel"}},
      {"a first grandchild without a value ends it",
       R"(<attrVal name="uri"> <s>a.kel</s></attrVal>)"
       R"(<attrVal name="uri"> <s><b>b.kel</b></s></attrVal>)"
       R"(<attrVal name="uri"> <s>c.kel</s></attrVal>)",
       {"a.kel"}},
      {"an attrVal without a name ends it",
       R"(<attrVal name="uri"> <s>a.kel</s></attrVal><attrVal> <s>b.kel</s></attrVal>)"
       R"(<attrVal name="uri"> <s>c.kel</s></attrVal>)",
       {"a.kel"}},
      {"entities",
       R"(<attrVal> <s>a.kel</s></attrVal><g>&n;</g><attrVal name="uri"> &e;</attrVal>)"
       R"(<attrVal name="uri"> <s>&e;</s></attrVal><attrVal name="uri"> <s>f.kel</s></attrVal>)",
       {"a.kel", "n.kel", "e.kel"},
       R"(<!ENTITY e "e.kel"><!ENTITY n "<attrVal name='uri'> <s>n.kel</s></attrVal>">)"
       R"(<!ATTLIST attrVal name CDATA "uri">)"},
  };
  const testsupport::TemporaryFolder folder;
  const std::string project = folder.Path() + "project.kelproj";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    folder.Write(
        "project.kelproj",
        std::string("<?xml version=\"1.0\"?>\n") +
            (*c.dtd ? std::string("<!DOCTYPE project [") + c.dtd + "]>\n" : std::string()) +
            "<project>" + c.content + "</project>\n");
    std::vector<std::string> files;
    for (const std::string& name : c.names) files.push_back(folder.Path() + name);
    const standin::MountResult mount = standin::Mount(project, false);
    ASSERT_TRUE(mount.instance) << mount.problems[0];
    EXPECT_EQ(OutcomeOf(mount).files, files);

    std::vector<std::string> listed;
    {
      Log::testing::Capture log;
      const XMLPlatformGuard guard;
      CVector<std::string> uris;
      ListProjectURIs(guard, project.c_str(), &uris);
      for (std::size_t i = 0; i < uris.Size(); ++i) listed.push_back(uris[i]);
      EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(listed, c.names);
  }
}

// The mount reads a project file and a data file with the DTDs, entities and
// defaults that the checks' parses read: an external DTD beside the file counts, so
// that the entries mounted are the ones the listing lists, and each object has the
// attributes the checks saw.
TEST_F(MountTest, ReadsWhatTheChecksReadThroughADTDBesideTheFile) {
  const testsupport::TemporaryFolder folder;
  folder.Write("first.kel", Contents(kFolder + "first.kel"));
  folder.Write("project.dtd", "<!ATTLIST attrVal name CDATA \"uri\">\n");
  const std::string project = folder.Write(
      "project.kelproj",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE project SYSTEM \"project.dtd\">\n<project>\n"
      "  <attrVal name=\"uri\"> <s>first.kel</s></attrVal>\n"
      "  <attrVal> <s>missing.kel</s></attrVal>\n"
      "  <attrVal name=\"uri\"> <s>names.kel</s></attrVal>\n</project>\n");
  folder.Write("names.dtd",
               "<!ENTITY nm \"Valve\">\n<!ATTLIST type name CDATA \"Pipe\" uri CDATA "
               "\"kel:/pipe\">\n");
  folder.Write("names.kel",
               "<?xml version=\"1.0\"?>\n<!DOCTYPE kel SYSTEM \"names.dtd\">\n<kel>\n"
               "  <type id=\"{00000011-0000-0000-0000-000000000000}\" name=\"&nm;\" uri=\"kel:/v\"/>\n"
               "  <type id=\"{00000012-0000-0000-0000-000000000000}\"/>\n</kel>\n");
  const standin::MountResult mount = standin::Mount(project, false);
  const Outcome outcome = OutcomeOf(mount);
  EXPECT_EQ(outcome.files, (std::vector<std::string>{folder / "first.kel", folder / "missing.kel",
                                                     folder / "names.kel"}));
  EXPECT_FALSE(outcome.mounted);
  ASSERT_EQ(outcome.problems.size(), 1u);
  EXPECT_EQ(outcome.problems[0].rfind(folder / "missing.kel, line 0: ", 0), 0u)
      << outcome.problems[0];
  EXPECT_EQ(outcome.objects, (std::vector<std::string>{"Pump", "P-1", "Valve", "Pipe"}));
  const std::vector<CQueryResult> types = List(mount.instance, kTypeAssets);
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(KELHandle<IDbObject>(types[2].GetDbObject()).GetURI(), "kel:/pipe");

  Log::testing::Capture log;
  const XMLPlatformGuard guard;
  CVector<std::string> uris;
  ListProjectURIs(guard, project.c_str(), &uris);
  ASSERT_EQ(uris.Size(), 3u);
  EXPECT_EQ(std::vector<std::string>({uris[0], uris[1], uris[2]}),
            (std::vector<std::string>{"first.kel", "missing.kel", "names.kel"}));
}

// A URI with a scheme other than file names nothing the mount reads: it is a
// problem, the file counts as unreadable, and nothing is fetched.
TEST_F(MountTest, AURIWithASchemeOtherThanFileIsRefusedAndNothingIsFetched) {
  testsupport::LoopbackListener listener;
  const struct {
    std::string uri;
    const char* scheme;
  } cases[] = {
      {"http://" + listener.Authority() + "/x.kel", "http"},
      {"HTTPS://" + listener.Authority() + "/x.kel", "HTTPS"},
      {"ftp://" + listener.Authority() + "/x.kel", "ftp"},
      {"a1+b-c.d:x.kel", "a1+b-c.d"},
      // Schemes that file starts, or that start with file, are schemes of their own.
      {"fil:x.kel", "fil"},
      {"files:x.kel", "files"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const testsupport::TemporaryFolder folder;
    folder.Write("first.kel", Contents(kFolder + "first.kel"));
    folder.Write("project.kelproj", ProjectNaming({"first.kel", c.uri}));
    ExpectFromEitherFolder(
        folder,
        [&](const std::string& prefix) {
          return Instance(
              {prefix + "project.kelproj, line 4: the URI '" + c.uri + "' has the scheme '" +
               c.scheme + "'; a data file is named by a path or a file: URI"},
              {prefix + "first.kel", (prefix.empty() ? "./" : prefix) + c.uri}, kFirstObjects);
        },
        &listener);
  }
}

// A file: URI names a local file by its absolute path, read the same way from any
// folder; one naming another host, or no absolute path, is refused.
TEST_F(MountTest, AFileURINamesALocalFileByItsAbsolutePath) {
  const testsupport::TemporaryFolder folder;
  const std::string file = folder.Write("first.kel", Contents(kFolder + "first.kel"));
  const std::string readable[] = {
      "file://" + file,
      "file://localhost" + file,
      "FILE:" + file,
      "file://" + folder.Path() + "fir%73t.kel",
  };
  for (const std::string& uri : readable) {
    SCOPED_TRACE(uri);
    folder.Write("project.kelproj", ProjectNaming({uri}));
    ExpectFromEitherFolder(folder,
                           [&](const std::string&) { return Instance({}, {file}, kFirstObjects); });
  }

  const struct {
    std::string uri;
    const char* why;
  } refused[] = {
      {"file://elsewhere" + file, "names the host 'elsewhere'; only local files are read"},
      {"file://local" + file, "names the host 'local'; only local files are read"},
      {"file://localhosts" + file, "names the host 'localhosts'; only local files are read"},
      {"file:first.kel", "has no absolute path"},
      {"file://", "has no absolute path"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.uri);
    folder.Write("project.kelproj", ProjectNaming({c.uri}));
    ExpectFromEitherFolder(folder, [&](const std::string& prefix) {
      return Instance({prefix + "project.kelproj, line 3: the file: URI '" + c.uri + "' " + c.why},
                      {(prefix.empty() ? "./" : prefix) + c.uri}, {});
    });
  }
}

// Every name the mount reads is a local path, even one that would read as a URL: a
// relative path whose first segment holds a colon, or a project path written as a
// URL. A file listed under such a name starts with "./", so that it stays a path.
TEST_F(MountTest, EveryNameIsReadAsALocalPath) {
  testsupport::LoopbackListener listener;
  const std::string url = "http://" + listener.Authority() + "/";
  const struct {
    std::string uri;
    std::string file;    // the file it names, in the project's folder
    std::string listed;  // its name in the data source, from the project's folder
  } cases[] = {
      {"1a:x.kel", "1a:x.kel", "1a:x.kel"},
      {":x.kel", ":x.kel", ":x.kel"},
      {"sub/a:b.kel", "sub/a:b.kel", "sub/a:b.kel"},
      {"file%3A/first.kel", "file:/first.kel", "./file:/first.kel"},
      {"http%3A//" + listener.Authority() + "/x.kel", url + "x.kel", "./" + url + "x.kel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const testsupport::TemporaryFolder folder;
    folder.Write(c.file, Contents(kFolder + "first.kel"));
    folder.Write("project.kelproj", ProjectNaming({c.uri}));
    ExpectFromEitherFolder(
        folder,
        [&](const std::string& prefix) {
          return Instance({}, {prefix.empty() ? c.listed : prefix + c.file}, kFirstObjects);
        },
        &listener);
  }

  // The project's path, and the folder part its data files take from it.
  const testsupport::TemporaryFolder folder;
  folder.Write(url + "x.kel", Contents(kFolder + "first.kel"));
  folder.Write(url + "project.kelproj", ProjectNaming({"x.kel"}));
  const ChildMount mount = MountInChild(url + "project.kelproj", folder.Path(), &listener);
  ASSERT_TRUE(mount.ended);
  EXPECT_EQ(mount.connections, 0);
  EXPECT_EQ(mount.outcome, Instance({}, {"./" + url + "x.kel"}, kFirstObjects));
}

// A name holding a NUL byte names no file (not the file named by what comes
// before the NUL): it is a problem, and the data source lists it with the NUL
// written "%00".
TEST_F(MountTest, ANameHoldingANulByteNamesNoFile) {
  const std::string kNul(1, '\0');
  const standin::MountResult mount = standin::Mount(kFolder + "nul.kelproj", false);
  EXPECT_EQ(OutcomeOf(mount),
            Instance({kFolder + "nul.kelproj, line 3: the URI 'first.kel%00.junk' decodes to a "
                                "name holding a NUL byte, which names no file"},
                     {kFolder + "first.kel" + kNul + ".junk"}, {}));

  const testsupport::TemporaryFolder folder;
  const std::string file = folder.Write("first.kel", Contents(kFolder + "first.kel"));
  const std::string uri = "file://" + file + "%00.junk";
  folder.Write("project.kelproj", ProjectNaming({uri}));
  EXPECT_EQ(OutcomeOf(standin::Mount(folder.Path() + "project.kelproj", false)),
            Instance({folder.Path() + "project.kelproj, line 3: the URI '" + uri +
                      "' decodes to a name holding a NUL byte, which names no file"},
                     {file + kNul + ".junk"}, {}));

  // Nor does a project path with a NUL byte in it.
  const std::string project = kFolder + "project.kelproj" + std::string(1, '\0') + ".junk";
  Outcome nothing;
  nothing.problems = {kFolder + "project.kelproj%00.junk: a name holding a NUL byte names no file"};
  EXPECT_EQ(OutcomeOf(standin::Mount(project, false)), nothing);

  // The data source lists each name as it decodes, so that the data-file check meets
  // the NUL byte; a URI refused for its scheme too.
  folder.Write("project.kelproj", ProjectNaming({"ftp://host/x%00.kel"}));
  EXPECT_EQ(OutcomeOf(standin::Mount(folder.Path() + "project.kelproj", false)),
            Instance({folder.Path() + "project.kelproj, line 3: the URI 'ftp://host/x%00.kel' has "
                                      "the scheme 'ftp'; a data file is named by a path or a "
                                      "file: URI"},
                     {folder.Path() + "ftp://host/x" + kNul + ".kel"}, {}));
}

// text with every from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// No problem line carries a byte that a name brought in and that a terminal could
// take for something other than text, whether the name comes from a URI's escapes or
// from the project path, and also where the XML library's message quotes the name:
// each byte below 0x20, DEL, each byte of a C1 control or of a bidi control, and each
// byte of no well-formed UTF-8 is written %XX, as NUL is. Such a byte would otherwise
// end a line, clear a screen, move a cursor or turn the text around. The data source
// lists names as they decode.
TEST_F(MountTest, ProblemLinesShowControlBytesAsEscapes) {
  const struct {
    std::string raw;
    const char* shown;  // also the URI escapes that decode to raw
    const char* xml;    // as XML 1.1 writes raw; null where it cannot
  } marks[] = {
      {"\x1b", "%1B", "&#x1B;"},
      {"\n", "%0A", "&#x0A;"},
      {"\t", "%09", "&#x09;"},
      {"\x1f", "%1F", "&#x1F;"},
      {"\x7f", "%7F", "&#x7F;"},
      {std::string(1, '\0'), "%00", nullptr},
      {"\xC2\x9B", "%C2%9B", "&#x9B;"},
      {"\xC2\x85", "%C2%85", "&#x85;"},
      {"\xE2\x80\xAE", "%E2%80%AE", "\xE2\x80\xAE"},
      {"\xE2\x81\xA6", "%E2%81%A6", "&#x2066;"},
      {"\x9B", "%9B", nullptr},
  };
  const testsupport::TemporaryFolder folder;
  // Each mounts a database whose names hold raw, the name part written encoded in
  // a URI, or as XML writes it.
  const struct {
    const char* role;
    bool inXml;  // the name is written in the project file's XML, as XML writes it
    std::function<Outcome(const std::string& raw, const std::string& encoded,
                          const char* xml)>
        mount;
  } roles[] = {
      {"a URI naming a missing file", false,
       [&](const std::string&, const std::string& encoded, const char*) {
         folder.Write("project.kelproj", ProjectNaming({encoded + ".kel"}));
         return OutcomeOf(standin::Mount(folder.Path() + "project.kelproj", false));
       }},
      {"the project path, in its folder", false,
       [&](const std::string& raw, const std::string&, const char*) {
         const std::string project = raw + "/project.kelproj";
         // A name holding a NUL byte names no file; the mount opens nothing.
         if (raw.find('\0') == std::string::npos) {
           folder.Write(project, ProjectNaming({"missing.kel", "ftp://host/x.kel"}));
         }
         return OutcomeOf(standin::Mount(folder.Path() + project, false));
       }},
      {"the project path, in its name", false,
       [&](const std::string& raw, const std::string&, const char*) {
         return OutcomeOf(standin::Mount(folder.Path() + raw + ".kelproj", false));
       }},
      {"a URI refused for its scheme, quoted as written", true,
       [&](const std::string& raw, const std::string&, const char* xml) {
         // Where XML cannot write the name, its bytes are written as they are.
         folder.Write("project.kelproj",
                      "<?xml version=\"1.1\"?>\n<project>\n  <attrVal name=\"uri\"> "
                      "<string>ftp://host/" +
                          (xml != nullptr ? std::string(xml) : raw) +
                          "</string></attrVal>\n</project>\n");
         return OutcomeOf(standin::Mount(folder.Path() + "project.kelproj", false));
       }},
  };
  const std::string plain = "mark-mark";
  for (const auto& role : roles) {
    SCOPED_TRACE(role.role);
    const Outcome unmarked = role.mount(plain, plain, "mark-mark");
    ASSERT_FALSE(unmarked.problems.empty());
    for (const auto& m : marks) {
      SCOPED_TRACE(m.shown);
      const std::string raw = "mark" + m.raw + "mark";
      const std::string shown = "mark" + std::string(m.shown) + "mark";
      const std::string xml = m.xml == nullptr ? "" : "mark" + std::string(m.xml) + "mark";
      const Outcome marked = role.mount(raw, shown, m.xml == nullptr ? nullptr : xml.c_str());
      bool named = false;
      for (const std::string& problem : marked.problems) {
        EXPECT_EQ(testsupport::FirstForbiddenByte(problem), std::string::npos)
            << "[" << testsupport::ShownByTheRule(problem) << "]";
        named = named || problem.find(shown) != std::string::npos;
      }
      // A name holding NUL names no file, and XML cannot write the byte: what is said
      // instead is another test's.
      if (m.raw[0] == '\0') continue;
      // XML cannot write a byte of no UTF-8 either: the file fails to parse. In a URI's
      // escapes or in a path the byte is read, and the XML library, which takes names
      // as UTF-8, quotes the name with the byte escaped: the escapes show in the lines.
      if (m.xml == nullptr) {
        if (!role.inXml) {
          EXPECT_TRUE(named) << ::testing::PrintToString(marked.problems);
        }
        continue;
      }
      Outcome expected = unmarked;
      for (std::string& problem : expected.problems) problem = Replaced(problem, plain, shown);
      for (std::string& file : expected.files) file = Replaced(file, plain, raw);
      EXPECT_EQ(marked, expected);
    }
  }
}

// A path that is no regular file (a FIFO, a folder, a device) fails as a missing
// file fails, and nothing blocks on it, whatever names it: the mount itself (the
// project file), the project file (a data file), or a data file or the project file
// through an external entity.
TEST_F(MountTest, APathThatIsNoRegularFileFailsAsAMissingFileDoes) {
  const testsupport::TemporaryFolder folder;
  ASSERT_EQ(mkfifo((folder.Path() + "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.Path() + "folder");
  const std::string project = folder.Path() + "project.kelproj";
  const std::string entity = "<!DOCTYPE x [<!ENTITY e SYSTEM \"%s\">]>\n";
  // Each writes what names path and gives the path to mount.
  const struct {
    const char* role;
    std::function<std::string(const std::string& path)> named;
  } roles[] = {
      {"the project file", [&](const std::string& path) { return path; }},
      {"a data file",
       [&](const std::string& path) {
         folder.Write("project.kelproj", ProjectNaming({path}));
         return project;
       }},
      {"an entity of a data file",
       [&](const std::string& path) {
         folder.Write("data.kel", Replaced(entity, "%s", path) + "<kel>&e;</kel>\n");
         folder.Write("project.kelproj", ProjectNaming({"data.kel"}));
         return project;
       }},
      {"an entity of the project file",
       [&](const std::string& path) {
         folder.Write("project.kelproj", Replaced(entity, "%s", path) + "<project>&e;</project>\n");
         return project;
       }},
  };
  for (const std::string& path :
       {folder.Path() + "pipe", folder.Path() + "folder", std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const std::string absent = path.substr(0, path.rfind('/') + 1) + "absent";
    for (const auto& role : roles) {
      SCOPED_TRACE(role.role);
      const ChildMount missing = MountInChild(role.named(absent));
      ASSERT_TRUE(missing.ended);
      ASSERT_FALSE(missing.outcome.problems.empty());
      const ChildMount mount = MountInChild(role.named(path));
      EXPECT_TRUE(mount.ended) << "the mount blocked";
      if (!mount.ended) continue;
      Outcome expected = missing.outcome;
      for (auto* names : {&expected.problems, &expected.files}) {
        for (std::string& name : *names) name = Replaced(name, absent, path);
      }
      EXPECT_EQ(mount.outcome, expected);
    }
  }
}

// A refusal of a path that is no regular file closes what it opened, and so does a
// file that opens but cannot be read (/proc/self/mem reads nothing at its start): a
// hundred mounts of a project naming a folder, a device and such a file leave no
// descriptor open, and, under the leak checker, no memory.
TEST_F(MountTest, ARefusedPathLeavesNoDescriptorOpen) {
  const testsupport::TemporaryFolder folder;
  std::filesystem::create_directory(folder / "folder");
  const std::string project =
      folder.Write("project.kelproj", ProjectNaming({"folder", "/dev/null", "/proc/self/mem"}));
  standin::Mount(project, false);
  const int descriptors = testsupport::OpenDescriptors();
  for (int i = 0; i < 100; ++i) {
    const standin::MountResult mount = standin::Mount(project, false);
    ASSERT_EQ(mount.problems.size(), 3u);
    EXPECT_EQ(mount.problems[2], "/proc/self/mem, line 0: unable to read data from file");
  }
  EXPECT_EQ(testsupport::OpenDescriptors(), descriptors);
}

// A data file is read by the bytes of its name, also a name that is not UTF-8.
TEST_F(MountTest, ANameThatIsNotUTF8NamesItsOwnFile) {
  const testsupport::TemporaryFolder folder;
  const std::string file = folder.Write("types\xff.kel", Contents(kFolder + "first.kel"));
  folder.Write("project.kelproj", ProjectNaming({"types%FF.kel"}));
  EXPECT_EQ(OutcomeOf(standin::Mount(folder / "project.kelproj", false)),
            Instance({}, {file}, kFirstObjects));
}

// No open makes a terminal the mount's controlling terminal: a session leader
// without one gets the first terminal it opens, unless the open says otherwise.
// The mount runs in a child that leads a session of its own and then tells whether
// it has a controlling terminal.
TEST_F(MountTest, NoOpenTakesATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  const testsupport::TemporaryFolder folder;
  folder.Write("project.kelproj", ProjectNaming({terminal}));
  for (const std::string& project : {terminal, folder.Path() + "project.kelproj"}) {
    SCOPED_TRACE(project);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setsid() < 0) _exit(2);
      standin::Mount(project, false);
      _exit(open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC) >= 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the terminal became the child's";
  }
  close(master);
}

// The library's file manager of a host, passing every call to the manager it stands
// for, that records the name of each file opened for reading.
class RecordingFileMgr final : public xercesc::XMLFileMgr {
 public:
  explicit RecordingFileMgr(xercesc::XMLFileMgr* wrapped) : wrapped_(wrapped) {}

  std::vector<std::string> opened;

  xercesc::FileHandle fileOpen(const XMLCh* path, bool toWrite,
                               xercesc::MemoryManager* const manager) override {
    char* narrow = xercesc::XMLString::transcode(path, manager);
    if (!toWrite) opened.push_back(narrow);
    xercesc::XMLString::release(&narrow, manager);
    return wrapped_->fileOpen(path, toWrite, manager);
  }
  xercesc::FileHandle fileOpen(const char* path, bool toWrite,
                               xercesc::MemoryManager* const manager) override {
    if (!toWrite) opened.push_back(path);
    return wrapped_->fileOpen(path, toWrite, manager);
  }
  xercesc::FileHandle openStdIn(xercesc::MemoryManager* const manager) override {
    return wrapped_->openStdIn(manager);
  }
  void fileClose(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override {
    wrapped_->fileClose(file, manager);
  }
  void fileReset(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override {
    wrapped_->fileReset(file, manager);
  }
  XMLFilePos curPos(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override {
    return wrapped_->curPos(file, manager);
  }
  XMLFilePos fileSize(xercesc::FileHandle file, xercesc::MemoryManager* const manager) override {
    return wrapped_->fileSize(file, manager);
  }
  XMLSize_t fileRead(xercesc::FileHandle file, XMLSize_t byteCount, XMLByte* buffer,
                     xercesc::MemoryManager* const manager) override {
    return wrapped_->fileRead(file, byteCount, buffer, manager);
  }
  void fileWrite(xercesc::FileHandle file, XMLSize_t byteCount, const XMLByte* buffer,
                 xercesc::MemoryManager* const manager) override {
    wrapped_->fileWrite(file, byteCount, buffer, manager);
  }
  XMLCh* getFullPath(const XMLCh* const path, xercesc::MemoryManager* const manager) override {
    return wrapped_->getFullPath(path, manager);
  }
  XMLCh* getCurrentDirectory(xercesc::MemoryManager* const manager) override {
    return wrapped_->getCurrentDirectory(manager);
  }
  bool isRelative(const XMLCh* const path, xercesc::MemoryManager* const manager) override {
    return wrapped_->isRelative(path, manager);
  }

 private:
  xercesc::XMLFileMgr* const wrapped_;
};

// The mount opens its files itself, by the bytes of their names, whatever file
// manager the library has: none of its opens reaches a host's manager, and under the
// retrying manager that a host's guard of the XML library keeps installed, a FIFO
// fails at once as a missing file does.
TEST_F(MountTest, OpensItsFilesItselfWhateverFileManagerTheLibraryHas) {
  const std::string project = kFolder + "project.kelproj";
  const Outcome expected = OutcomeOf(standin::Mount(project, false));

  xercesc::XMLPlatformUtils::Initialize();
  xercesc::XMLFileMgr* const library = xercesc::XMLPlatformUtils::fgFileMgr;
  RecordingFileMgr recording(library);
  xercesc::XMLPlatformUtils::fgFileMgr = &recording;
  const Outcome outcome = OutcomeOf(standin::Mount(project, false));
  xercesc::XMLPlatformUtils::fgFileMgr = library;
  xercesc::XMLPlatformUtils::Terminate();
  EXPECT_EQ(outcome, expected);
  EXPECT_EQ(recording.opened, std::vector<std::string>{});

  const testsupport::TemporaryFolder folder;
  folder.Fifo("pipe.kel");
  const std::string fifoProject = folder.Write("fifo.kelproj", ProjectNaming({"pipe.kel"}));
  const std::string missingProject = folder.Write("missing.kelproj", ProjectNaming({"absent.kel"}));
  const XMLPlatformGuard guard;
  const ChildMount missing = MountInChild(missingProject);
  const ChildMount fifo = MountInChild(fifoProject);
  ASSERT_TRUE(missing.ended);
  EXPECT_TRUE(fifo.ended) << "the mount blocked on the FIFO";
  Outcome asMissing = missing.outcome;
  for (auto* names : {&asMissing.problems, &asMissing.files}) {
    for (std::string& name : *names) name = Replaced(name, "absent.kel", "pipe.kel");
  }
  EXPECT_EQ(fifo.outcome, asMissing);
}

// An external entity named by a URL is not fetched: the document that names it
// fails, and no connection is made.
TEST_F(MountTest, AnEntityNamedByAURLIsNotFetched) {
  testsupport::LoopbackListener listener;
  const testsupport::TemporaryFolder folder;
  const std::string entity =
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"http://" + listener.Authority() + "/e\">]>\n";
  const std::string project = folder.Path() + "project.kelproj";
  const struct {
    const char* document;  // the file that names the entity
    std::string content;
    std::string other;  // the project file, when the data file names the entity
    bool instance;
  } cases[] = {
      {"data.kel", entity + "<kel>&e;</kel>\n", ProjectNaming({"data.kel"}), true},
      {"project.kelproj", entity + "<project>&e;</project>\n", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    if (!c.other.empty()) folder.Write("project.kelproj", c.other);
    const std::string document = folder.Write(c.document, c.content);
    const ChildMount mount = MountInChild(project, "", &listener);
    ASSERT_TRUE(mount.ended);
    EXPECT_EQ(mount.connections, 0);
    EXPECT_EQ(mount.outcome.instance, c.instance);
    EXPECT_FALSE(mount.outcome.mounted);
    ASSERT_EQ(mount.outcome.problems.size(), 1u);
    EXPECT_EQ(mount.outcome.problems[0].rfind(document + ", line 2: ", 0), 0u)
        << mount.outcome.problems[0];
  }
}

// What a data file or the project file names (its DTD, its external entities, and
// what those name) is read only from the folder that holds the file, or below it,
// links followed, as the checks read it: the rest fails the file at once, with the
// library's line, and nothing of it reaches an object or a problem line.
TEST_F(MountTest, NothingOutsideTheFilesFolderIsRead) {
  const testsupport::TemporaryFolder top;
  const std::string secret = "kel-local-secret-4242";
  const std::string outside = top.Write("outside.dtd", "<!ENTITY nm '" + secret + "'>\n");
  top.Write("db/first.kel", Contents(kFolder + "first.kel"));
  top.Write("db/beside.dtd", "<!ENTITY nm 'Pump'>\n");
  top.Write("db/sub/below.dtd", "<!ENTITY % more SYSTEM 'more.ent'>\n%more;\n");
  top.Write("db/sub/more.ent", "<!ENTITY nm 'Valve'>\n");
  std::filesystem::create_symlink(outside, top / "db/link.dtd");
  const std::string db = top / "db/";
  const std::string data = db + "data.kel";
  const struct {
    const char* what;
    std::string subset;   // the data file's internal DTD subset
    std::string problem;  // "" when the file is read
    const char* name;     // of its object, when it is read
  } cases[] = {
      {"a DTD beside the file", "<!ENTITY % x SYSTEM \"beside.dtd\"> %x;", "", "Pump"},
      {"a DTD below it naming one beside itself", "<!ENTITY % x SYSTEM \"sub/below.dtd\"> %x;",
       "", "Valve"},
      {"a DTD above the folder", "<!ENTITY % x SYSTEM \"../outside.dtd\"> %x;",
       data + ", line 2: unable to open external entity '../outside.dtd'", nullptr},
      {"a DTD by its absolute path", "<!ENTITY % x SYSTEM \"" + outside + "\"> %x;",
       data + ", line 2: unable to open external entity '" + outside + "'", nullptr},
      {"a DTD by a file: URL", "<!ENTITY % x SYSTEM \"file://" + outside + "\"> %x;",
       data + ", line 2: unable to open external entity 'file://" + outside + "'", nullptr},
      {"a link that leads out", "<!ENTITY % x SYSTEM \"link.dtd\"> %x;",
       data + ", line 2: unable to open external entity 'link.dtd'", nullptr},
  };
  top.Write("db/project.kelproj", ProjectNaming({"data.kel", "first.kel"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    top.Write("db/data.kel", "<?xml version=\"1.0\"?>\n<!DOCTYPE kel [" + c.subset +
                                 "]>\n<kel><type id=\"{00000011-0000-0000-0000-000000000000}\" "
                                 "name=\"&nm;\"/></kel>\n");
    std::vector<std::string> objects;
    if (c.name != nullptr) objects.push_back(c.name);
    objects.insert(objects.end(), kFirstObjects.begin(), kFirstObjects.end());
    EXPECT_EQ(OutcomeOf(standin::Mount(db + "project.kelproj", false)),
              Instance(c.problem.empty() ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.problem},
                       {data, db + "first.kel"}, objects));
  }
  // The project file is read under the same rule.
  top.Write("db/project.kelproj", "<?xml version=\"1.0\"?>\n<!DOCTYPE project [<!ENTITY % x "
                                  "SYSTEM \"../outside.dtd\"> %x;]>\n<project/>\n");
  Outcome refused;
  refused.problems = {db + "project.kelproj, line 2: unable to open external entity "
                           "'../outside.dtd'"};
  EXPECT_EQ(OutcomeOf(standin::Mount(db + "project.kelproj", false)), refused);
}

// Entities nested in entities ("billion laughs") stop at the parser's limit on
// entity expansions, with its own message, whether a data file or the project file
// nests them.
TEST_F(MountTest, NestedEntitiesStopAtTheExpansionLimit) {
  const std::string laughs = kFolder + "laughs.kel";
  const struct {
    const char* project;
    bool instance;
    std::vector<std::string> objects;
  } cases[] = {{"laughs.kelproj", true, kFirstObjects}, {"laughs.kel", false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    const ChildMount mount = MountInChild(kFolder + c.project);
    ASSERT_TRUE(mount.ended) << "the mount stalled";
    EXPECT_EQ(mount.outcome.instance, c.instance);
    EXPECT_FALSE(mount.outcome.mounted);
    EXPECT_EQ(mount.outcome.objects, c.objects);
    ASSERT_EQ(mount.outcome.problems.size(), 1u);
    const std::string& problem = mount.outcome.problems[0];
    EXPECT_EQ(problem.rfind(laughs + ", line ", 0), 0u) << problem;
    EXPECT_NE(problem.find("more than '50000' entity expansions"), std::string::npos) << problem;
  }
}

// Memory running out in the parse of a file (here, a default attribute value of
// 10,000,000 characters) fails that file as a problem does, and ends no host: the
// mount goes on with the next data file. The test's memory manager, given to the
// library's first initialisation, is the one the mount's parses take memory from;
// it runs out before the parse's own limit is reached.
TEST_F(MountTest, MemoryRunningOutFailsTheFileBeingParsed) {
  const std::string huge = kFolder + "huge.kel";
  const std::string problem = huge + ": out of memory while parsing";
  Outcome projectFails;
  projectFails.problems = {problem};
  const struct {
    const char* project;
    Outcome expected;
  } cases[] = {
      {"huge.kelproj", Instance({problem}, {huge, kFolder + "first.kel"}, kFirstObjects)},
      {"huge.kel", projectFails},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    testsupport::HostMemory memory(8 << 20);
    xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                          &memory);
    memory.bounded = true;
    const Outcome outcome = OutcomeOf(standin::Mount(kFolder + c.project, false));
    memory.bounded = false;
    xercesc::XMLPlatformUtils::Terminate();
    EXPECT_EQ(outcome, c.expected);
  }
}

// An expansion (here, a default attribute value of 10,000,000 characters made of
// entities) fails its file at once, as one that runs out of memory does; the mount
// goes on with the next data file. The bound passed is the memory that the library
// may take while it builds the default: 16 MiB, and 128 bytes for each of the two
// bytes read since the declaration before.
TEST_F(MountTest, AnExpansionFailsItsFileAtOnce) {
  const std::string huge = kFolder + "huge.kel";
  const std::string problem = huge +
                              ": out of memory while parsing (a parse of this file may take " +
                              std::to_string((16 << 20) + 128 * 2) + " bytes)";
  Outcome projectFails;
  projectFails.problems = {problem};
  EXPECT_EQ(OutcomeOf(standin::Mount(kFolder + "huge.kelproj", false)),
            Instance({problem}, {huge, kFolder + "first.kel"}, kFirstObjects));
  EXPECT_EQ(OutcomeOf(standin::Mount(huge, false)), projectFails);
}

// count type assets, each with an id of its own and the attributes attributes.
std::string Types(int count, const std::string& attributes = "") {
  std::string types;
  char id[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(id, sizeof id, "{%08x-0000-0000-0000-000000000000}", i + 16);
    types += "<type id=\"" + std::string(id) + "\"" + attributes + "/>\n";
  }
  return types;
}

// The bound tells expansion from size: valid data files of unusual shapes are read
// whole, and expansions, in one large piece or spread over many small ones, what the
// reader would keep of them included, fail their file at once with the bound's line.
// Each mount runs in a child, which a mount that works through the whole expansion
// would keep busy past the time a hang is told by.
TEST_F(MountTest, ValidFilesOfAnyShapeAreReadAndExpansionsFailAtOnce) {
  std::string many = "<!ATTLIST type";
  for (int i = 0; i < 200; ++i) many += " a" + std::to_string(i) + " CDATA \"v\"";
  many += ">\n";
  const struct {
    const char* what;
    std::string subset;  // of data.kel
    std::string objects;
    bool read;
  } cases[] = {
      {"a default name on each of 20,000 objects", "<!ATTLIST type name CDATA \"Pump\">\n",
       Types(20000), true},
      {"a default name of 10^6 characters, made of entities, on 600 objects",
       NestedEntities(Repeated("x", 1000), 3) + "<!ATTLIST type name CDATA \"&a3;\">\n",
       Types(600), false},
      {"a default of 4 x 10^6 characters on 50,000 objects",
       NestedEntities(Repeated("x", 4000), 3) + "<!ATTLIST type pad CDATA \"&a3;\">\n", Types(50000),
       false},
      {"200 defaults on each of 100,000 objects", many, Types(100000), false},
      {"names of 10,000 characters, made of an entity, on 20,000 objects",
       "<!ENTITY n \"" + Repeated("x", 10000) + "\">\n", Types(20000, " name=\"&n;\""), false},
  };
  const testsupport::TemporaryFolder folder;
  folder.Write("first.kel", Contents(kFolder + "first.kel"));
  folder.Write("project.kelproj", ProjectNaming({"data.kel", "first.kel"}));
  const std::string data = folder / "data.kel";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("data.kel", "<?xml version=\"1.0\"?>\n<!DOCTYPE kel [\n" + c.subset + "]>\n<kel>\n" +
                                 c.objects + "</kel>\n");
    const ChildMount mount = MountInChild(folder / "project.kelproj");
    ASSERT_TRUE(mount.ended) << "the mount worked through the expansion";
    EXPECT_EQ(mount.outcome.files, (std::vector<std::string>{data, folder / "first.kel"}));
    if (c.read) {
      EXPECT_TRUE(mount.outcome.mounted);
      EXPECT_EQ(mount.outcome.objects.size(), 20002u);
      continue;
    }
    EXPECT_EQ(mount.outcome.objects, kFirstObjects);
    ASSERT_EQ(mount.outcome.problems.size(), 1u);
    EXPECT_EQ(mount.outcome.problems[0].rfind(
                  data + ": out of memory while parsing (a parse of this file may take ", 0),
              0u)
        << mount.outcome.problems[0];
  }
}

}  // namespace
