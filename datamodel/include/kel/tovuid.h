// Identifiers of the data-model library: the 128-bit TovUID and the two ids built on
// it, DbObjectId (an object) and VersionId (a version of an object). Their text form
// is "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower-case hexadecimal digits.
#ifndef KEL_TOVUID_H_
#define KEL_TOVUID_H_

#include <cstdint>
#include <string>

#include "kel/kelapi.h"

namespace kel4 {

struct KEL4_API TovUID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};

  // The text form of the id.
  std::string ToString() const;
  // Reads the text form (either case of hexadecimal digits); false when text is not one.
  static bool Parse(const std::string& text, TovUID* uid);
};

KEL4_API bool operator==(const TovUID& a, const TovUID& b);
inline bool operator!=(const TovUID& a, const TovUID& b) { return !(a == b); }

class KEL4_API DbObjectId {
 public:
  DbObjectId() = default;
  explicit DbObjectId(const TovUID& uid) : uid_(uid) {}
  std::string GetStr() const;
  const TovUID& GetUID() const { return uid_; }

 private:
  TovUID uid_;
};

class KEL4_API VersionId {
 public:
  VersionId() = default;
  explicit VersionId(const TovUID& uid) : uid_(uid) {}
  std::string GetStr() const;
  const TovUID& GetUID() const { return uid_; }

 private:
  TovUID uid_;
};

}  // namespace kel4

#endif  // KEL_TOVUID_H_
