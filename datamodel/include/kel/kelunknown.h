// IKELUnknown: the base of every reference-counted interface of the data-model
// library.
//
// AddRef and Release count references; a KELPtr makes these calls for the holder.
// QueryInterface asks an object for another of its interfaces: on success *out is
// that interface, on failure null, and the code tells which. QueryInterface takes no
// reference for the caller.
#ifndef KEL_KELUNKNOWN_H_
#define KEL_KELUNKNOWN_H_

#include "kel/base/kelptr.h"
#include "kel/base/kelresult.h"
#include "kel/kelapi.h"
#include "kel/tovuid.h"

namespace kel4 {

class IKELUnknown {
 public:
  // Both return the object's count after the call.
  virtual long AddRef() = 0;
  virtual long Release() = 0;
  virtual kelResult QueryInterface(const TovUID& iid, void** out) = 0;

 protected:
  ~IKELUnknown() = default;
};

// The code QueryInterface gives for an interface the object does not have.
constexpr int kKelNoInterface = -2;

}  // namespace kel4

#endif  // KEL_KELUNKNOWN_H_
