// KELHandle<T>: the data-model library's handle to one database object, a pair of
// instance number and cache index. T is the kind the handle designates: IDbObject
// (any object), IAsset (a type or value asset), ITypeAsset, IValueAsset or IMetaData.
//
// A handle is a value; it holds no reference. Its queries ask the library about the
// object; on a handle that designates no object (IsValid() false) they give neutral
// values (false, empty texts, null data source, invalid handles), while loading it
// (operator*, operator->) or unloading it throws ExBase.
//
// A handle of one kind converts to another (see kel/base/kelhandlecast.h); the new
// handle is valid only when the object is of the new kind.
#ifndef KEL_KELHANDLE_H_
#define KEL_KELHANDLE_H_

#include <string>

#include "kel/base/kelptr.h"
#include "kel/kelapi.h"
#include "kel/tovuid.h"

namespace kel4 {

class IDbObject;
class IAsset;
class ITypeAsset;
class IValueAsset;
class IMetaData;
class IDataSource;

// The object kinds a handle of kind T accepts, as bits: 1 type assets, 2 value
// assets, 4 metadata.
template <class T>
struct KELHandleKind;
template <>
struct KELHandleKind<IDbObject> {
  static constexpr int value = 7;
};
template <>
struct KELHandleKind<IAsset> {
  static constexpr int value = 3;
};
template <>
struct KELHandleKind<ITypeAsset> {
  static constexpr int value = 1;
};
template <>
struct KELHandleKind<IValueAsset> {
  static constexpr int value = 2;
};
template <>
struct KELHandleKind<IMetaData> {
  static constexpr int value = 4;
};

// The library's operations behind the handles.
struct KEL4_API HandleOps {
  enum Flag { kTransient, kDirty, kLoaded, kPersisted, kDeleted };

  static bool IsValid(int kinds, int instance, int cacheIndex);
  static int AssignCast(int kinds, int cacheIndex, int instance);
  static bool GetFlag(Flag flag, int instance, int cacheIndex);
  static void Unload(int instance, int cacheIndex);
  static IDbObject* Load(int kinds, int instance, int cacheIndex);
  static KELPtr<IDataSource> GetDataSource(int instance, int cacheIndex);
  static std::string GetName(int instance, int cacheIndex);
  static std::string GetURI(int instance, int cacheIndex);
  static DbObjectId GetDbObjectId(int instance, int cacheIndex);
  static VersionId GetVersionId(int instance, int cacheIndex);
  static TovUID GetRuntimeTypeId(int instance, int cacheIndex);
  // The cache index of the object's value type, or -1 when it has none.
  static int GetValueType(int instance, int cacheIndex);
};

template <class T>
class KELHandleBase {
 public:
  KELHandleBase() = default;
  KELHandleBase(int cacheIndex, int instance) : instance_(instance), cacheIndex_(cacheIndex) {}

  int GetInstance() const { return instance_; }
  int GetCacheIndex() const { return cacheIndex_; }

  // Whether the handle designates an object of kind T.
  bool IsValid() const {
    return HandleOps::IsValid(KELHandleKind<T>::value, instance_, cacheIndex_);
  }

  // The object's data source; null when it has none.
  KELPtr<IDataSource> GetDataSource() const {
    return HandleOps::GetDataSource(instance_, cacheIndex_);
  }

  // The object's interface; obtaining it loads the object.
  KELPtr<T> operator*() const { return Load(); }
  KELPtr<T> operator->() const { return Load(); }

  bool IsTransient() const { return Flag(HandleOps::kTransient); }
  bool IsDirty() const { return Flag(HandleOps::kDirty); }
  bool IsLoaded() const { return Flag(HandleOps::kLoaded); }
  bool IsPersisted() const { return Flag(HandleOps::kPersisted); }
  bool IsDeleted() const { return Flag(HandleOps::kDeleted); }
  void Unload() { HandleOps::Unload(instance_, cacheIndex_); }
  std::string GetName() const { return HandleOps::GetName(instance_, cacheIndex_); }
  std::string GetURI() const { return HandleOps::GetURI(instance_, cacheIndex_); }
  DbObjectId GetDbObjectId() const { return HandleOps::GetDbObjectId(instance_, cacheIndex_); }
  VersionId GetVersionId() const { return HandleOps::GetVersionId(instance_, cacheIndex_); }
  TovUID GetRuntimeTypeId() const { return HandleOps::GetRuntimeTypeId(instance_, cacheIndex_); }

 private:
  bool Flag(HandleOps::Flag flag) const { return HandleOps::GetFlag(flag, instance_, cacheIndex_); }
  KELPtr<T> Load() const {
    return KELPtr<T>(
        static_cast<T*>(HandleOps::Load(KELHandleKind<T>::value, instance_, cacheIndex_)));
  }

  int instance_ = 0;
  int cacheIndex_ = -1;
};

template <class T>
class KELHandleSpecializedBase : public KELHandleBase<T> {
 public:
  KELHandleSpecializedBase() = default;
  KELHandleSpecializedBase(int cacheIndex, int instance) : KELHandleBase<T>(cacheIndex, instance) {}
};

template <class T>
class KELHandle : public KELHandleSpecializedBase<T> {
 public:
  // A handle that designates no object.
  KELHandle() = default;
  // The handle of the object at cacheIndex of an instance, as the library makes it.
  KELHandle(int cacheIndex, int instance) : KELHandleSpecializedBase<T>(cacheIndex, instance) {}
  KELHandle(const KELHandle&) = default;
  KELHandle& operator=(const KELHandle&) = default;
  ~KELHandle() = default;

  // A handle of kind T to source's object: valid when the object is of kind T.
  template <class U>
  KELHandle(const KELHandle<U>& source);  // NOLINT: handles convert implicitly

 private:
  // The cache index a handle of kind T gets for the object at cacheIndex.
  static int AssignCast(int cacheIndex, int instance) {
    return HandleOps::AssignCast(KELHandleKind<T>::value, cacheIndex, instance);
  }
};

// Value assets and metadata name their value type.
template <>
class KELHandleSpecializedBase<IValueAsset> : public KELHandleBase<IValueAsset> {
 public:
  KELHandleSpecializedBase() = default;
  KELHandleSpecializedBase(int cacheIndex, int instance) : KELHandleBase(cacheIndex, instance) {}
  KELHandle<ITypeAsset> GetValueType() const {
    return KELHandle<ITypeAsset>(HandleOps::GetValueType(GetInstance(), GetCacheIndex()),
                                 GetInstance());
  }
};

template <>
class KELHandleSpecializedBase<IMetaData> : public KELHandleBase<IMetaData> {
 public:
  KELHandleSpecializedBase() = default;
  KELHandleSpecializedBase(int cacheIndex, int instance) : KELHandleBase(cacheIndex, instance) {}
  KELHandle<ITypeAsset> GetValueType() const {
    return KELHandle<ITypeAsset>(HandleOps::GetValueType(GetInstance(), GetCacheIndex()),
                                 GetInstance());
  }
};

}  // namespace kel4

#include "kel/base/kelhandlecast.h"

#endif  // KEL_KELHANDLE_H_
