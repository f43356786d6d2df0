// Export marker of the logging library.
#ifndef LOG_LOGAPI_H_
#define LOG_LOGAPI_H_

#define LOG_API __attribute__((visibility("default")))

#endif  // LOG_LOGAPI_H_
