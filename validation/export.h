// Export marker of the validation library.
#ifndef VALIDATION_EXPORT_H_
#define VALIDATION_EXPORT_H_

#define KELVALIDATION_API __attribute__((visibility("default")))

#endif  // VALIDATION_EXPORT_H_
