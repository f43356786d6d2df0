// kelbench: the costs of the validation library, each against a floor measured in the
// same run, a plain loop in this binary doing the work underneath without the library.
//
//   kelfiles/*  CChkKELFiles in a post-mount run over 500 generated data files of 200
//               objects, against the Xerces-C work the library does per file.
//   objects/*   the post-mount object checks, then the un-mount unload, over a stand-in
//               database of 1,000,000 objects with progress reported to a host, against
//               the same data-model calls made directly.
//   dump/*      DumpDBObjectInfo of 100,000 objects into a log that writes nowhere,
//               against the same data-model calls plus one snprintf of the block, and
//               against the snprintf alone.
//   open/*      one data file parsed with the retrying file open installed, and without.
//
// Each side of a comparison runs once per round, next to the other side (see "The
// ratios" below). After the runs a table gives each figure's ratio to its floor, then
// the peak memory of the process. Each benchmark checks that its work went as planned
// (every file valid, every run passed, the same data-model calls on both sides, the
// same dump text) and reports an error otherwise; the program then exits with 1.
//
// The data files are written to a new temporary folder, removed at exit. Google
// Benchmark's flags apply, for example --benchmark_filter=objects.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLFileMgr.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "checks/xml/xmlplatformguard.h"
#include "datamodel/standin/database.h"
#include "datamodel/standin/testing.h"
#include "kelvalidation.h"
#include "log/standin/testing.h"

namespace {

using namespace kel4;
using standin::DatabaseSpec;
using standin::ObjectKind;
using standin::ObjectSpec;

constexpr int kFiles = 500;
constexpr int kObjectsPerFile = 200;
constexpr int kTypesPerFile = 10;
constexpr int kValuesPerFile = 130;  // the rest of a file is metadata
constexpr int kModelObjects = 1000000;
constexpr int kDumpObjects = 100000;

const char* const kSchema = KELV_EXAMPLES "/kel.xsd";

// Writes what went wrong, removes what the program made, and exits with 1.
[[noreturn]] void Fail(const std::string& what);

long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// ---------------------------------------------------------------------------------
// Generated data files

// A new temporary folder, removed with everything in it when destroyed.
class Scratch {
 public:
  Scratch() {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) Fail("no temporary folder: " + error.message());
    std::string pattern = (temporary / "kelbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder like " + pattern);
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::unique_ptr<Scratch> scratch;
std::vector<std::string> dataFiles;

enum IdKind : unsigned { kTypeId = 0x7e, kValueId = 0x7a, kMetaDataId = 0x3d, kVersionId = 0x5e };

// The id of object n of a kind in its text form.
std::string Id(IdKind kind, long n) {
  char text[48];
  std::snprintf(text, sizeof text, "{%08x-0000-4000-8000-%012lx}", kind << 24u,
                static_cast<unsigned long>(n));
  return text;
}

// Data file number file: its types first, then values naming them, then metadata
// naming a type and a value of the same file; one value in twenty does not use its
// type's latest version.
void WriteDataFile(const std::string& path, int file) {
  const long first = static_cast<long>(file) * kObjectsPerFile;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kel>\n";
  char line[512];
  for (int j = 0; j < kObjectsPerFile; ++j) {
    const long n = first + j;
    const std::string type = Id(kTypeId, first + j % kTypesPerFile);
    if (j < kTypesPerFile) {
      std::snprintf(line, sizeof line,
                    "  <type id=\"%s\" name=\"T-%ld\" uri=\"kel:/bench/types/t-%ld\" "
                    "version=\"%s\"/>\n",
                    Id(kTypeId, n).c_str(), n, n, Id(kVersionId, n).c_str());
    } else if (j < kTypesPerFile + kValuesPerFile) {
      std::snprintf(line, sizeof line,
                    "  <value id=\"%s\" name=\"V-%ld\" uri=\"kel:/bench/values/v-%ld\" "
                    "type=\"%s\"%s/>\n",
                    Id(kValueId, n).c_str(), n, n, type.c_str(),
                    j % 20 == 0 ? " latest=\"false\"" : "");
    } else {
      const long owner = first + kTypesPerFile + j % kValuesPerFile;
      std::snprintf(line, sizeof line,
                    "  <metadata id=\"%s\" name=\"M-%ld\" uri=\"kel:/bench/metadata/m-%ld\" "
                    "type=\"%s\" owner=\"%s\"/>\n",
                    Id(kMetaDataId, n).c_str(), n, n, type.c_str(), Id(kValueId, owner).c_str());
    }
    text += line;
  }
  text += "</kel>\n";
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) Fail("cannot write " + path);
}

const std::vector<std::string>& DataFiles() {
  if (dataFiles.empty()) {
    scratch = std::make_unique<Scratch>();
    for (int file = 0; file < kFiles; ++file) {
      char name[32];
      std::snprintf(name, sizeof name, "/data-%03d.kel", file);
      dataFiles.push_back(scratch->path() + name);
      WriteDataFile(dataFiles.back(), file);
    }
  }
  return dataFiles;
}

// ---------------------------------------------------------------------------------
// The Xerces-C work per file

// Counts the problems of a schema load and of a parse.
class ProblemCounter : public xercesc::DefaultHandler {
 public:
  long count() const { return count_; }

  void warning(const xercesc::SAXParseException&) override { ++count_; }
  void error(const xercesc::SAXParseException&) override { ++count_; }
  void fatalError(const xercesc::SAXParseException&) override { ++count_; }

 private:
  long count_ = 0;
};

// One file validated against the schema as the library does it: one parser, the
// schema loaded and cached, one parse. The problems met; a schema that does not
// load counts as one.
long ParseAgainstSchema(const char* schema, const char* file) {
  xercesc::XercesDOMParser parser;
  parser.setValidationScheme(xercesc::AbstractDOMParser::Val_Always);
  parser.setDoNamespaces(true);
  parser.setDoSchema(true);
  ProblemCounter problems;
  parser.setErrorHandler(&problems);
  if (parser.loadGrammar(schema, xercesc::Grammar::SchemaGrammarType, true) == nullptr) {
    return problems.count() + 1;
  }
  parser.useCachedGrammarInParse(true);
  parser.parse(file);
  return problems.count();
}

// ---------------------------------------------------------------------------------
// kelfiles: CChkKELFiles against the per-file Xerces-C work

void KelFilesLibrary(benchmark::State& state) {
  DatabaseSpec spec;
  spec.sources = {{"Bench", true, DataFiles()}};
  const KELPtr<IKELInstance> instance = standin::CreateInstance(spec);
  CValidationManager manager;
  manager.AddPostMountValidation(new CChkKELFiles(&manager, kSchema));
  for (auto _ : state) {
    if (manager.ValidatePostMount(instance) != 0) {
      state.SkipWithError("the post-mount run failed");
      break;
    }
  }
}

void KelFilesFloor(benchmark::State& state) {
  const std::vector<std::string>& files = DataFiles();
  for (auto _ : state) {
    // The library's check holds the XML library initialised for its run.
    xercesc::XMLPlatformUtils::Initialize();
    long problems = 0;
    for (const std::string& file : files) problems += ParseAgainstSchema(kSchema, file.c_str());
    xercesc::XMLPlatformUtils::Terminate();
    if (problems != 0) {
      state.SkipWithError("a data file did not validate");
      break;
    }
  }
}

// ---------------------------------------------------------------------------------
// Stand-in databases

// A database of n objects: a type asset every hundredth object; in between metadata
// every third object and values otherwise, each naming the latest type before it,
// metadata belonging to the latest asset before them. One object in fifty is in the
// volatile source, the rest in a multi-file source; one in twenty does not use its
// type's latest version. The owner check loads volatile metadata and the unload
// leaves volatile objects alone, so these start loaded: every run sees the same
// database.
DatabaseSpec ObjectSpecs(int n) {
  DatabaseSpec spec;
  spec.sources = {{"Bench", true, {"bench.kel"}}, {"Volatile", false, {}}};
  spec.volatileSource = 1;
  spec.objects.resize(n);
  int lastType = -1;
  int lastAsset = -1;
  for (int i = 0; i < n; ++i) {
    ObjectSpec& o = spec.objects[i];
    if (i % 100 == 0) {
      o.kind = ObjectKind::kType;
      lastType = i;
      lastAsset = i;
    } else if (i % 3 == 0) {
      o.kind = ObjectKind::kMetaData;
      o.valueType = lastType;
      o.owner = lastAsset;
    } else {
      o.kind = ObjectKind::kValue;
      o.valueType = lastType;
      lastAsset = i;
    }
    o.id.data1 = static_cast<std::uint32_t>(i);
    o.id.data2 = static_cast<std::uint16_t>(o.kind);
    o.version.data1 = static_cast<std::uint32_t>(i);
    o.version.data2 = 1;
    o.runtimeType.data1 = 0x1000u + static_cast<std::uint32_t>(o.kind);
    o.name = "O-" + std::to_string(i);
    o.uri = "kel:/bench/objects/" + std::to_string(i);
    o.source = i % 50 == 7 ? 1 : 0;
    o.line = i + 2;
    o.usesLatestType = i % 20 != 0;
    o.loaded = o.source == 1 && o.kind == ObjectKind::kMetaData;
  }
  return spec;
}

KELPtr<IKELInstance> objectsDatabase;
long objectsDatabaseRssKiB = 0;
KELPtr<IKELInstance> dumpDatabase;

// Lets go of the databases, while the data-model library is whole (not from a static
// destructor), and removes the data files.
void ReleaseAll() {
  objectsDatabase.Reset(nullptr);
  dumpDatabase.Reset(nullptr);
  scratch.reset();
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "kelbench: %s\n", what.c_str());
  ReleaseAll();
  std::exit(1);
}

const KELPtr<IKELInstance>& ObjectsDatabase() {
  if (!objectsDatabase) {
    objectsDatabase = standin::CreateInstance(ObjectSpecs(kModelObjects));
    objectsDatabaseRssKiB = PeakRssKiB();
  }
  return objectsDatabase;
}

const KELPtr<IKELInstance>& DumpDatabase() {
  if (!dumpDatabase) dumpDatabase = standin::CreateInstance(ObjectSpecs(kDumpObjects));
  return dumpDatabase;
}

// The objects a query gives.
std::size_t Count(const KELPtr<IKELInstance>& instance, const char* query) {
  std::vector<CQueryResult> results;
  IDataModelMgr::GetMgr(instance)->ExecuteQuery(query, &results, true);
  return results.size();
}

// Data-model calls per iteration since before, as a counter of the benchmark.
void CountCalls(benchmark::State& state, long before) {
  if (state.iterations() == 0) return;
  state.counters["calls"] =
      static_cast<double>(kel4::testing::CallCount() - before) / state.iterations();
}

// ---------------------------------------------------------------------------------
// objects: the object checks and the unload against the same data-model calls

// A host's progress display, reduced to its bookkeeping.
class Host {
 public:
  void Start(int total) {
    total_ = total;
    done_ = 0;
  }
  void Progress(int done) { done_ = done; }
  bool Finished() const { return done_ == total_; }

 private:
  int total_ = 0;
  int done_ = 0;
};

void ObjectsLibrary(benchmark::State& state) {
  const KELPtr<IKELInstance>& instance = ObjectsDatabase();
  const std::size_t loadedBefore = Count(instance, "select object where IS_LOADED");
  Host host;
  CValidationManager manager;
  manager.EnableProgressReporting(static_cast<CValidationManager::ValidationStage>(
      CValidationManager::PostMount | CValidationManager::UnMount));
  manager.OnStart().Add(MakeCallback(&Host::Start, &host));
  manager.OnProgress().Add(MakeCallback(&Host::Progress, &host));
  manager.AddPostMountValidation(new CChkTypeLoad(&manager));
  manager.AddPostMountValidation(new CChkValueLoad(&manager));
  manager.AddPostMountValidation(new CChkMetaDataLoad(&manager));
  manager.AddPostMountValidation(new CChkValueType(&manager));
  manager.AddPostMountValidation(new CChkMetaDataOwner(&manager));
  manager.AddPostMountValidation(new CChkMigration(&manager));
  manager.AddPostMountValidation(new CChkStats(&manager));
  manager.AddUnMountValidation(new CChkUnloadAll(&manager));
  const long calls = kel4::testing::CallCount();
  for (auto _ : state) {
    const bool postMount = manager.ValidatePostMount(instance) == 0 && host.Finished();
    const bool unMount = manager.ValidateUnMount(instance) == 0 && host.Finished();
    if (!postMount || !unMount) {
      state.SkipWithError("a run failed, or its progress did not reach its total");
      break;
    }
  }
  CountCalls(state, calls);
  if (Count(instance, "select object where IS_LOADED") != loadedBefore) {
    state.SkipWithError("the runs left the database with other objects loaded");
  }
}

// ChkTypeLoad, ChkValueLoad, ChkMetaDataLoad: the listed objects outside the volatile
// source loaded, once their value type is known valid.
template <class T>
void LoadObjects(IDataModelMgr& model, const std::vector<CQueryResult>& results, long& invalid) {
  for (const CQueryResult& each : results) {
    const KELHandle<T> object = each.GetDbObject();
    if constexpr (!std::is_same_v<T, ITypeAsset>) {
      if (!object.GetValueType().IsValid()) {
        ++invalid;
        continue;
      }
    }
    const KELPtr<IDataSource> volatileSource = model.GetVolatileDataSource();
    if (object.GetDataSource() == volatileSource) continue;
    if (!object.IsValid()) {
      ++invalid;
      break;
    }
    const KELPtr<T> loaded = *object;
  }
}

// ChkValueType: the value type of every listed object.
template <class T>
void CheckValueTypes(const std::vector<CQueryResult>& results, long& invalid) {
  for (const CQueryResult& each : results) {
    const KELHandle<T> object = each.GetDbObject();
    if (!object.GetValueType().IsValid()) ++invalid;
  }
}

// The post-mount checks' data-model calls, in the order of a run: every check's list
// first, then each check's work. Objects that fail a test.
long FloorPostMount(const KELPtr<IKELInstance>& instance) {
  const KELPtr<IDataModelMgr> manager = IDataModelMgr::GetMgr(instance);
  IDataModelMgr& model = *manager.Get();
  std::vector<CQueryResult> types;
  std::vector<CQueryResult> values;
  std::vector<CQueryResult> metadata;
  std::vector<CQueryResult> typedValues;
  std::vector<CQueryResult> typedMetadata;
  std::vector<CQueryResult> owned;
  model.GetObjectsOfKind(kTypeAssets, &types, true);
  model.GetObjectsOfKind(kValueAssets, &values, true);
  model.GetObjectsOfKind(kMetaData, &metadata, true);
  model.GetObjectsOfKind(kValueAssets, &typedValues, true);
  model.GetObjectsOfKind(kMetaData, &typedMetadata, true);
  model.ExecuteQuery("select object where IS_METADATA", &owned, true);

  long invalid = 0;
  LoadObjects<ITypeAsset>(model, types, invalid);
  LoadObjects<IValueAsset>(model, values, invalid);
  LoadObjects<IMetaData>(model, metadata, invalid);
  CheckValueTypes<IValueAsset>(typedValues, invalid);
  CheckValueTypes<IMetaData>(typedMetadata, invalid);
  for (const CQueryResult& each : owned) {  // ChkMetaDataOwner
    const KELHandle<IMetaData> meta = each.GetDbObject();
    if (!meta.GetValueType().IsValid()) ++invalid;
    KELHandle<IDbObject> owner;
    {
      const KELPtr<IMetaData> loaded = meta.operator->();
      owner = loaded->GetOwner();
    }
    if (!owner.IsValid()) ++invalid;
  }
  {  // ChkMigration
    std::vector<CQueryResult> remaining;
    {
      const KELPtr<IQuery> query = model.ParseQuery("NOT(USES_LATEST_TYPE)");
      model.ExecuteQuery(query, kValueAssets | kMetaData, &remaining, true);
    }
    const KELPtr<IMigrationManager> migration = model.GetMigrationManager();
    if (migration->IsMigrationEnabled() && !remaining.empty()) ++invalid;
  }
  {  // ChkStats
    const KELPtr<IDataSource> volatileSource = model.GetVolatileDataSource();
    std::vector<CQueryResult> lists[4];
    const int kinds[4] = {kAllObjects, kTypeAssets, kValueAssets, kMetaData};
    for (int i = 0; i < 4; ++i) {
      model.GetObjectsOfKind(kinds[i], &lists[i], true);
      const auto inVolatile = std::count_if(
          lists[i].begin(), lists[i].end(),
          [&](const CQueryResult& result) { return result.GetDataSource() == volatileSource; });
      benchmark::DoNotOptimize(inVolatile);
    }
  }
  return invalid;
}

// ChkUnloadAll's data-model calls. The objects unloaded.
long FloorUnMount(const KELPtr<IKELInstance>& instance) {
  const KELPtr<IDataModelMgr> manager = IDataModelMgr::GetMgr(instance);
  IDataModelMgr& model = *manager.Get();
  std::vector<CQueryResult> results;
  model.ExecuteQuery("select object where IS_LOADED", &results, true);
  const KELPtr<IDataSource> volatileSource = model.GetVolatileDataSource();
  long unloaded = 0;
  for (const CQueryResult& each : results) {
    if (each.GetDataSource() != volatileSource) {
      KELHandle<IDbObject> object = each.GetDbObject();
      if (!(object.IsTransient() && object.IsDirty())) object.Unload();
      ++unloaded;
    }
  }
  return unloaded;
}

void ObjectsFloor(benchmark::State& state) {
  const KELPtr<IKELInstance>& instance = ObjectsDatabase();
  const std::size_t loadedBefore = Count(instance, "select object where IS_LOADED");
  // Everything outside the volatile source (one object in fifty) is loaded, then
  // unloaded.
  const std::size_t persistent =
      static_cast<std::size_t>(kModelObjects) - (kModelObjects + 42) / 50;
  const long calls = kel4::testing::CallCount();
  for (auto _ : state) {
    const long invalid = FloorPostMount(instance);
    const long unloaded = FloorUnMount(instance);
    if (invalid != 0 || static_cast<std::size_t>(unloaded) != persistent) {
      state.SkipWithError("an object failed a test, or not every object was unloaded");
      break;
    }
  }
  CountCalls(state, calls);
  if (Count(instance, "select object where IS_LOADED") != loadedBefore) {
    state.SkipWithError("the runs left the database with other objects loaded");
  }
}

// ---------------------------------------------------------------------------------
// dump: DumpDBObjectInfo against snprintf of the same block

struct DumpFields {
  std::string id;
  std::string version;
  std::string runtimeType;
  std::string name;
  std::string uri;
  std::string sourceName;
  int line = 0;
  int cacheIndex = 0;
  const char* loaded = nullptr;
  const char* dirty = nullptr;
  const char* persisted = nullptr;
  const char* deleted = nullptr;
};

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

// The values of one dump block, gathered with the data-model calls the dump makes.
DumpFields Gather(const KELHandle<IDbObject>& object) {
  DumpFields f;
  KELPtr<IMultiFileDataSource> files;
  {
    const KELPtr<IDataSource> source = object.GetDataSource();
    files = KELPtr<IMultiFileDataSource>(source);
  }
  const DbObjectId runtimeType(object.GetRuntimeTypeId());
  f.deleted = YesNo(object.IsDeleted());
  f.persisted = YesNo(object.IsPersisted());
  f.dirty = YesNo(object.IsDirty());
  f.loaded = YesNo(object.IsLoaded());
  f.cacheIndex = object.GetCacheIndex();
  f.line = files ? files->GetLineNumber(object) : 0;
  f.sourceName = object.GetDataSource()->GetSourceName(KELHandle<IDbObject>());
  f.uri = object.GetURI();
  f.name = object.GetName();
  f.runtimeType = runtimeType.GetStr();
  f.version = object.GetVersionId().GetStr();
  f.id = object.GetDbObjectId().GetStr();
  return f;
}

// The dump block of f, as snprintf returns it.
int FormatBlock(char* buffer, std::size_t size, const DumpFields& f) {
  return std::snprintf(buffer, size,
                       "\n"
                       "\t****************************************************\n"
                       "\t*               IDBOBJECT DEBUG DUMP               *\n"
                       "\t****************************************************\n"
                       "\tUID : %s\n"
                       "\tVID : %s\n"
                       "\tRuntime UID : %s\n"
                       "\tName : %s\n"
                       "\tURI : %s\n"
                       "\tLine : %d\n"
                       "\tData Source : %s\n"
                       "\tCache Index : %d\n"
                       "\tLoaded : %s\n"
                       "\tDirty : %s\n"
                       "\tPersisted : %s\n"
                       "\tDeleted : %s\n"
                       "\n",
                       f.id.c_str(), f.version.c_str(), f.runtimeType.c_str(), f.name.c_str(),
                       f.uri.c_str(), f.line, f.sourceName.c_str(), f.cacheIndex, f.loaded, f.dirty,
                       f.persisted, f.deleted);
}

constexpr std::size_t kBlockSize = 1024;

// Whether the dump writes, for a few objects of both sources, the text the floors
// format.
bool SameDumpText(int database) {
  CValidationManager manager;
  for (const int index : {0, 1, 7, 57, kDumpObjects - 1}) {
    KELHandle<IDbObject> object(index, database);
    char block[kBlockSize];
    const int length = FormatBlock(block, sizeof block, Gather(object));
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof block) return false;
    const Log::testing::Capture capture;
    manager.DumpDBObjectInfo(object);
    if (capture.Text() != block) return false;
  }
  return true;
}

void DumpLibrary(benchmark::State& state) {
  const int database = standin::InstanceNumber(DumpDatabase());
  if (!SameDumpText(database)) {
    state.SkipWithError("the dump text differs from the formatted block");
    return;
  }
  CValidationManager manager;
  const long calls = kel4::testing::CallCount();
  for (auto _ : state) {
    for (int i = 0; i < kDumpObjects; ++i) {
      KELHandle<IDbObject> object(i, database);
      manager.DumpDBObjectInfo(object);
    }
  }
  CountCalls(state, calls);
}

void DumpFloorCalls(benchmark::State& state) {
  const int database = standin::InstanceNumber(DumpDatabase());
  char block[kBlockSize];
  const long calls = kel4::testing::CallCount();
  for (auto _ : state) {
    for (int i = 0; i < kDumpObjects; ++i) {
      const KELHandle<IDbObject> object(i, database);
      benchmark::DoNotOptimize(FormatBlock(block, sizeof block, Gather(object)));
      benchmark::ClobberMemory();
    }
  }
  CountCalls(state, calls);
}

// The dump values of every object, gathered once.
const std::vector<DumpFields>& DumpValues() {
  static const std::vector<DumpFields> fields = [] {
    const int database = standin::InstanceNumber(DumpDatabase());
    std::vector<DumpFields> all;
    all.reserve(kDumpObjects);
    for (int i = 0; i < kDumpObjects; ++i) all.push_back(Gather(KELHandle<IDbObject>(i, database)));
    return all;
  }();
  return fields;
}

void DumpFloorFormat(benchmark::State& state) {
  const std::vector<DumpFields>& fields = DumpValues();
  char block[kBlockSize];
  for (auto _ : state) {
    for (const DumpFields& f : fields) {
      benchmark::DoNotOptimize(FormatBlock(block, sizeof block, f));
      benchmark::ClobberMemory();
    }
  }
}

// ---------------------------------------------------------------------------------
// open: one parse with and without the retrying file open

// Whether the XML library now opens files through the retrying file manager.
bool RetryingOpenInstalled() {
  const xercesc::XMLFileMgr* const manager = xercesc::XMLPlatformUtils::fgFileMgr;
  return manager != nullptr && std::strstr(typeid(*manager).name(), "RetryingFileMgr") != nullptr;
}

// The parses of the loop; the XML library is initialised around it, by either side
// alike, before the timing starts.
void ParseLoop(benchmark::State& state, const std::string& file) {
  long problems = 0;
  for (auto _ : state) problems += ParseAgainstSchema(kSchema, file.c_str());
  if (problems != 0) state.SkipWithError("the file did not validate");
}

void OpenRetrying(benchmark::State& state) {
  const std::string& file = DataFiles().front();
  const XMLPlatformGuard guard;
  if (!guard.Initialized() || !RetryingOpenInstalled()) {
    state.SkipWithError("the guard did not install the retrying open");
    return;
  }
  ParseLoop(state, file);
}

void OpenPlain(benchmark::State& state) {
  const std::string& file = DataFiles().front();
  xercesc::XMLPlatformUtils::Initialize();
  if (RetryingOpenInstalled()) {
    state.SkipWithError("the retrying open is installed without a guard");
  } else {
    ParseLoop(state, file);
  }
  xercesc::XMLPlatformUtils::Terminate();
}

// ---------------------------------------------------------------------------------
// The ratios
//
// The machine's speed drifts as other work comes and goes, by more than the figures
// differ. So each comparison runs in rounds: every round runs the library side and
// its floor once each, one right after the other (in alternating order), and the
// ratio is the median of the rounds' ratios, with its middle half as the spread.

struct Measured {
  std::vector<double> seconds;  // CPU time per iteration of each run, in order
  double calls = -1;            // data-model calls per iteration; -1 when not counted
  bool failed = false;
};

// The console output, and what every run measured.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Measured& measured = measured_[run.run_name.function_name];
      if (run.error_occurred) {
        measured.failed = true;
        continue;
      }
      if (run.run_type != Run::RT_Iteration) continue;
      measured.seconds.push_back(run.GetAdjustedCPUTime() /
                                 benchmark::GetTimeUnitMultiplier(run.time_unit));
      const auto calls = run.counters.find("calls");
      if (calls != run.counters.end()) measured.calls = calls->second.value;
    }
  }

  const std::map<std::string, Measured>& measured() const { return measured_; }

 private:
  std::map<std::string, Measured> measured_;
};

// The value at fraction q (0 to 1) of the sorted values, by linear interpolation.
double Quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (at - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

struct Comparison {
  const char* title;
  const char* library;
  const char* floor;
  double goal;  // 0: none
};

constexpr Comparison kComparisons[] = {
    {"CChkKELFiles, 500 files of 200 objects", "kelfiles/library", "kelfiles/floor", 1.05},
    {"object checks + unload, 1,000,000 objects", "objects/library", "objects/floor", 1.5},
    {"dump of 100,000 objects / calls + snprintf", "dump/library", "dump/calls_snprintf", 0},
    {"dump of 100,000 objects / snprintf alone", "dump/library", "dump/snprintf", 0},
    {"one parse, retrying open / plain open", "open/retrying", "open/plain", 1.02},
};

// Prints the table; false when a benchmark failed or the two sides of a comparison
// made different data-model calls.
bool PrintRatios(const std::map<std::string, Measured>& measured) {
  bool ok = true;
  for (const auto& [name, m] : measured) {
    if (m.failed) {
      std::printf("FAILED: %s\n", name.c_str());
      ok = false;
    }
  }
  std::printf("\nRatios to the floors: medians of the rounds (CPU time per iteration)\n");
  std::printf("%-44s %11s %11s %7s %15s %7s  %s\n", "figure", "library", "floor", "ratio",
              "middle half", "rounds", "goal");
  for (const Comparison& c : kComparisons) {
    const auto library = measured.find(c.library);
    const auto floor = measured.find(c.floor);
    if (library == measured.end() || floor == measured.end()) continue;
    const Measured& l = library->second;
    const Measured& f = floor->second;
    const std::size_t rounds = std::min(l.seconds.size(), f.seconds.size());
    if (l.failed || f.failed || rounds == 0) {
      std::printf("%-44s %11s %11s %7s\n", c.title, "-", "-", "-");
      continue;
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < rounds; ++i) ratios.push_back(l.seconds[i] / f.seconds[i]);
    const double ratio = Quantile(ratios, 0.5);
    char spread[32];
    std::snprintf(spread, sizeof spread, "%.3f-%.3f", Quantile(ratios, 0.25),
                  Quantile(ratios, 0.75));
    char goal[32] = "-";
    if (c.goal > 0) {
      std::snprintf(goal, sizeof goal, "<= %.2f %s", c.goal, ratio <= c.goal ? "met" : "NOT MET");
    }
    std::printf("%-44s %11s %11s %7.3f %15s %7zu  %s\n", c.title,
                Duration(Quantile(l.seconds, 0.5)).c_str(),
                Duration(Quantile(f.seconds, 0.5)).c_str(), ratio, spread, rounds, goal);
    if (l.calls >= 0 && f.calls >= 0) {
      std::printf("%-44s %11.0f %11.0f %7s %15s %7s  %s\n", "  data-model calls per iteration",
                  l.calls, f.calls, "", "", "", l.calls == f.calls ? "same" : "DIFFERENT");
      if (l.calls != f.calls) ok = false;
    }
  }
  std::printf("\nPeak memory (ru_maxrss): %.1f MiB", PeakRssKiB() / 1024.0);
  if (objectsDatabaseRssKiB > 0) {
    std::printf("; %.1f MiB once the 1,000,000-object database was built",
                objectsDatabaseRssKiB / 1024.0);
  }
  std::printf("\n");
  return ok;
}

using Function = void(benchmark::State&);

struct Side {
  const char* name;
  Function* function;
};

// Registers rounds of sides, each run of iterations; the order of the sides is
// reversed every other round.
void RegisterRounds(std::vector<Side> sides, int rounds, benchmark::IterationCount iterations,
                    benchmark::TimeUnit unit) {
  for (int round = 0; round < rounds; ++round) {
    for (const Side& side : sides) {
      benchmark::RegisterBenchmark(side.name, side.function)->Iterations(iterations)->Unit(unit);
    }
    std::reverse(sides.begin(), sides.end());
  }
}

void Register() {
  RegisterRounds({{"kelfiles/library", KelFilesLibrary}, {"kelfiles/floor", KelFilesFloor}}, 6, 1,
                 benchmark::kMillisecond);
  RegisterRounds({{"objects/library", ObjectsLibrary}, {"objects/floor", ObjectsFloor}}, 6, 1,
                 benchmark::kMillisecond);
  RegisterRounds({{"dump/library", DumpLibrary},
                  {"dump/calls_snprintf", DumpFloorCalls},
                  {"dump/snprintf", DumpFloorFormat}},
                 6, 1, benchmark::kMillisecond);
  RegisterRounds({{"open/retrying", OpenRetrying}, {"open/plain", OpenPlain}}, 60, 8,
                 benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // The report is built and delivered as usual, and written nowhere.
  Log::testing::SetOutput(nullptr);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  Register();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool ok = PrintRatios(reporter.measured());
  benchmark::Shutdown();

  ReleaseAll();
  return ok ? 0 : 1;
}
