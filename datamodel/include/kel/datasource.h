// Data sources: where objects come from. A multi-file data source reads its objects
// from files; it is reached from an IDataSource by interface query with
// IMultiFileDataSource::GetIID().
#ifndef KEL_DATASOURCE_H_
#define KEL_DATASOURCE_H_

#include <list>
#include <string>

#include "kel/kelhandle.h"
#include "kel/kelunknown.h"

namespace kel4 {

class IDataSource : public IKELUnknown {
 public:
  // The source's name; object names a particular object, or is an empty handle.
  virtual std::string GetSourceName(const KELHandle<IDbObject>& object) = 0;

 protected:
  ~IDataSource() = default;
};

class IMultiFileDataSource : public IDataSource {
 public:
  KEL4_API static const TovUID& GetIID();
  // Appends the paths of the source's files to names.
  virtual void GetFileNames(std::list<std::string>& names) = 0;
  // The line of object's element in its file; 0 when the source does not hold it.
  virtual int GetLineNumber(const KELHandle<IDbObject>& object) = 0;

 protected:
  ~IMultiFileDataSource() = default;
};

KEL4_INTERFACE_NAME(IDataSource);
KEL4_INTERFACE_NAME(IMultiFileDataSource);

}  // namespace kel4

#endif  // KEL_DATASOURCE_H_
