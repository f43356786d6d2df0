// XMLPlatformGuard: the XML library (Xerces-C) initialised for one scope.
//
// Creating a guard initialises the library; destroying it terminates it. The library
// counts its initialisations and shuts down when the last one has been matched, so
// guards may follow one another or nest. While a guard holds the library
// initialised, every file the library opens by name goes through a file manager that
// retries a failed open (see retryingfilemgr.h).
//
// A guard never throws: when the initialisation fails, Initialized() is false and
// the XML operations given the guard validate nothing (they report the file as not
// valid, and list nothing). A failed initialisation is still matched by the guard's
// termination. A guard lives on its caller's stack and outlives every call it is
// given to. Use it on one thread.
#ifndef CHECKS_XML_XMLPLATFORMGUARD_H_
#define CHECKS_XML_XMLPLATFORMGUARD_H_

#include "validation/export.h"

namespace kel4 {

class KELVALIDATION_API XMLPlatformGuard {
 public:
  // Initialises the library with its defaults (locale "en_US", no message
  // directory, the library's own panic handler and memory manager).
  XMLPlatformGuard();
  // Initialises the library by calling initialize instead, which counts as one
  // initialisation of the library whether it returns or throws. Initialized() is
  // false when it throws.
  explicit XMLPlatformGuard(void (*initialize)());
  // Terminates the library, also when the initialisation failed.
  ~XMLPlatformGuard();

  XMLPlatformGuard(const XMLPlatformGuard&) = delete;
  XMLPlatformGuard& operator=(const XMLPlatformGuard&) = delete;

  // Whether the library was initialised and is ready for use.
  bool Initialized() const;

 private:
  bool initialized_;
};

}  // namespace kel4

#endif  // CHECKS_XML_XMLPLATFORMGUARD_H_
