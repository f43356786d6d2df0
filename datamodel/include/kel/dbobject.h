// The interfaces of loaded database objects. A handle's operator* loads its object and
// gives one of these; the library owns the object, the KELPtr holds a reference.
#ifndef KEL_DBOBJECT_H_
#define KEL_DBOBJECT_H_

#include "kel/kelhandle.h"
#include "kel/kelunknown.h"

namespace kel4 {

class IDbObject : public IKELUnknown {
 protected:
  ~IDbObject() = default;
};

// A type asset or a value asset.
class IAsset : public IDbObject {
 protected:
  ~IAsset() = default;
};

class ITypeAsset : public IAsset {
 protected:
  ~ITypeAsset() = default;
};

class IValueAsset : public IAsset {
 protected:
  ~IValueAsset() = default;
};

class IMetaData : public IDbObject {
 public:
  // The asset this metadata belongs to; an invalid handle when it names none.
  virtual KELHandle<IAsset> GetOwner() = 0;

 protected:
  ~IMetaData() = default;
};

KEL4_INTERFACE_NAME(IDbObject);
KEL4_INTERFACE_NAME(IAsset);
KEL4_INTERFACE_NAME(ITypeAsset);
KEL4_INTERFACE_NAME(IValueAsset);
KEL4_INTERFACE_NAME(IMetaData);

}  // namespace kel4

#endif  // KEL_DBOBJECT_H_
