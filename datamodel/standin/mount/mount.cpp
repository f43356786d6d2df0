// Mounting a database: the project file's entries located and read, objects
// resolved by id, and an instance built from them.
#include "datamodel/standin/mount.h"

#include <map>
#include <string>
#include <vector>

#include "datamodel/standin/database.h"
#include "datamodel/standin/mount/datafile.h"
#include "datamodel/standin/mount/locate.h"
#include "datamodel/standin/mount/problemtext.h"
#include "datamodel/standin/mount/projectfile.h"
#include "datamodel/standin/mount/xmlguards.h"

namespace kel4 {
namespace standin {

using mount::DataFile;
using mount::Folder;
using mount::Locate;
using mount::ParseDataFile;
using mount::ParseProject;
using mount::UriEntry;
using mount::WithControlBytesShown;
using mount::Written;
using mount::XmlLibrary;

MountResult Mount(const std::string& projectPath, bool migrate) {
  MountResult result;
  XmlLibrary library;

  // Every problem fails the mount. Its line shows the control bytes of the names and
  // URIs in it; the line's own text has none.
  auto fail = [&](const std::string& problem) {
    result.problems.push_back(WithControlBytesShown(problem));
    result.mounted = false;
  };

  std::vector<UriEntry> entries;
  std::string problem;
  if (!ParseProject(projectPath, &entries, &problem)) {
    fail(problem);
    return result;
  }

  DatabaseSpec spec;
  spec.sources = {{projectPath, true, {}}, {"Volatile", false, {}}};
  spec.volatileSource = 1;
  spec.migrationEnabled = migrate;
  result.mounted = true;

  // An id names one object: the first that has it. A later one is a problem and is
  // left out, so that references resolve as though it were not there.
  std::vector<Written> written;
  std::map<std::string, int> byId;  // index into written
  std::vector<std::string>& files = spec.sources[0].files;
  auto place = [&](const Written& w) {
    return files[w.file] + ", line " + std::to_string(w.object.line);
  };
  for (const UriEntry& entry : entries) {
    const DataFile located = Locate(entry.uri, Folder(projectPath));
    files.push_back(located.path);
    if (!located.refusal.empty()) {
      fail(projectPath + ", line " + std::to_string(entry.line) + ": " + located.refusal);
      continue;
    }
    std::vector<Written> objects;
    if (!ParseDataFile(located.path, &objects, &problem)) {
      fail(problem);
      continue;
    }
    for (Written& w : objects) {
      w.file = static_cast<int>(files.size()) - 1;
      const std::string id = w.object.id.ToString();
      const auto taken = byId.emplace(id, static_cast<int>(written.size()));
      if (taken.second) {
        written.push_back(w);
      } else {
        fail(place(w) + ": duplicate id " + id + ", first at " +
             place(written[taken.first->second]));
      }
    }
  }

  // Resolve the references by id; an unknown id names nothing.
  auto resolve = [&](const std::string& id) {
    TovUID uid;
    if (!TovUID::Parse(id, &uid)) return -1;
    const auto found = byId.find(uid.ToString());
    return found == byId.end() ? -1 : found->second;
  };
  for (Written& w : written) {
    ObjectSpec& o = w.object;
    o.source = 0;
    if (o.kind == ObjectKind::kType) {
      o.runtimeType = o.id;
    } else {
      o.valueType = resolve(w.type);
      TovUID::Parse(w.type, &o.runtimeType);
    }
    if (o.kind == ObjectKind::kMetaData) o.owner = resolve(w.owner);
  }
  for (Written& w : written) spec.objects.push_back(w.object);

  // Migration brings every object whose type is known to the type's latest version.
  if (migrate) {
    for (ObjectSpec& o : spec.objects) {
      const bool typed = o.kind == ObjectKind::kType ||
                         (o.valueType >= 0 && spec.objects[o.valueType].kind == ObjectKind::kType);
      if (!o.usesLatestType && typed) o.usesLatestType = true;
    }
  }

  result.instance = CreateInstance(spec);
  return result;
}

}  // namespace standin
}  // namespace kel4
