// The dump block of one database object.
#include <string>

#include "kel/datasource.h"
#include "kel/tovuid.h"
#include "log/logmanager.h"
#include "validation/reporttext.h"
#include "validation/validationmanager.h"

namespace kel4 {
namespace {

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

constexpr const char kStars[] = "\t****************************************************\n";
constexpr const char kTitle[] = "\t*               IDBOBJECT DEBUG DUMP               *\n";

}  // namespace

void CValidationManager::DumpDBObjectInfo(KELHandle<IDbObject>& object) {
  // Every value is gathered before anything is written: a failure writes nothing. The
  // name, the URI and the data source's name come from the database's files, and are
  // shown as every line of the report shows outside text.
  KELPtr<IMultiFileDataSource> files;
  {
    const KELPtr<IDataSource> source = object.GetDataSource();
    files = KELPtr<IMultiFileDataSource>(source);
  }
  const DbObjectId runtimeType(object.GetRuntimeTypeId());
  const char* const deleted = YesNo(object.IsDeleted());
  const char* const persisted = YesNo(object.IsPersisted());
  const char* const dirty = YesNo(object.IsDirty());
  const char* const loaded = YesNo(object.IsLoaded());
  const int cacheIndex = object.GetCacheIndex();
  const int line = files ? files.GetPointeeNotNull()->GetLineNumber(object) : 0;
  const KELHandle<IDbObject> none;
  const std::string sourceName =
      ShownInReport(object.GetDataSource().GetPointeeNotNull()->GetSourceName(none));
  const std::string uri = ShownInReport(object.GetURI());
  const std::string name = ShownInReport(object.GetName());
  const std::string runtimeText = runtimeType.GetStr();
  const std::string version = object.GetVersionId().GetStr();
  const std::string id = object.GetDbObjectId().GetStr();

  Log::Singleton::Instance() << "\n"
                             << kStars << kTitle << kStars                 //
                             << "\tUID : " << id << "\n"                   //
                             << "\tVID : " << version << "\n"              //
                             << "\tRuntime UID : " << runtimeText << "\n"  //
                             << "\tName : " << name << "\n"                //
                             << "\tURI : " << uri << "\n"                  //
                             << "\tLine : " << line << "\n"                //
                             << "\tData Source : " << sourceName << "\n"   //
                             << "\tCache Index : " << cacheIndex << "\n"   //
                             << "\tLoaded : " << loaded << "\n"            //
                             << "\tDirty : " << dirty << "\n"              //
                             << "\tPersisted : " << persisted << "\n"      //
                             << "\tDeleted : " << deleted << "\n"          //
                             << "\n";
}

}  // namespace kel4
