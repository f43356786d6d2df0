// Export marker of the data-model library.
#ifndef KEL_KELAPI_H_
#define KEL_KELAPI_H_

#define KEL4_API __attribute__((visibility("default")))

#endif  // KEL_KELAPI_H_
