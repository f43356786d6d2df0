// The conversion of a handle from one kind to another: the instance number stays,
// and the cache index is the one the target kind's AssignCast gives. Whether the
// object is of the target kind is learned from the new handle's IsValid().
//
// Included by kel/kelhandle.h.
#ifndef KEL_BASE_KELHANDLECAST_H_
#define KEL_BASE_KELHANDLECAST_H_

#include "kel/kelhandle.h"

namespace kel4 {

template <class T>
template <class U>
KELHandle<T>::KELHandle(const KELHandle<U>& source)
    : KELHandleSpecializedBase<T>(AssignCast(source.GetCacheIndex(), source.GetInstance()),
                                  source.GetInstance()) {}

}  // namespace kel4

#endif  // KEL_BASE_KELHANDLECAST_H_
