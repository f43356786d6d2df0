// The in-memory data-model library: a database built from a description.
//
// A DatabaseSpec lists data sources and objects; CreateInstance builds an instance
// from it whose manager, handles, queries and data sources behave as the data-model
// library's interface describes. Objects refer to each other (value type, owner) and
// to their data source by index into the DatabaseSpec's lists; an index that names nothing,
// or an object of the wrong kind, makes the reference an invalid handle.
//
// An instance lives while anyone holds a reference to it or to any of its objects.
// Single-threaded.
#ifndef DATAMODEL_STANDIN_DATABASE_H_
#define DATAMODEL_STANDIN_DATABASE_H_

#include <string>
#include <vector>

#include "kel/kel.h"

namespace kel4 {
namespace standin {

enum class ObjectKind : int { kType = 1, kValue = 2, kMetaData = 4 };

struct ObjectSpec {
  ObjectKind kind = ObjectKind::kType;
  TovUID id;
  TovUID version;
  TovUID runtimeType;
  std::string name;
  std::string uri;
  int source = -1;     // index into DatabaseSpec::sources; -1: no data source
  int line = 0;        // line of the object's element in its file
  int valueType = -1;  // values and metadata: index of their type asset
  int owner = -1;      // metadata: index of the asset it belongs to
  bool loaded = false;
  bool dirty = false;
  bool persisted = true;
  bool deleted = false;
  bool transient = false;
  bool usesLatestType = true;
};

struct SourceSpec {
  std::string name;
  bool multiFile = false;          // offers IMultiFileDataSource
  std::vector<std::string> files;  // the multi-file source's file paths
};

struct DatabaseSpec {
  std::vector<SourceSpec> sources;
  int volatileSource = -1;  // index of the volatile data source; -1: none
  std::vector<ObjectSpec> objects;
  bool hasManager = true;           // GetMgr gives a manager
  bool hasMigrationManager = true;  // GetMigrationManager gives one
  bool migrationEnabled = false;
};

KEL4_API KELPtr<IKELInstance> CreateInstance(const DatabaseSpec& spec);

// The number that the instance's handles carry.
KEL4_API int InstanceNumber(const KELPtr<IKELInstance>& instance);

struct InstanceState {
  bool managerTerminated = false;
  bool shutDown = false;
  bool terminated = false;
};
KEL4_API InstanceState GetState(const KELPtr<IKELInstance>& instance);

}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_DATABASE_H_
