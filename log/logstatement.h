// The insertion templates of log statements: each value is formatted on its own
// string stream and handed to the logging library as text.
//
// Included by log/logmanager.h; include that header, not this one.
#ifndef LOG_LOGSTATEMENT_H_
#define LOG_LOGSTATEMENT_H_

#include <ios>
#include <memory>
#include <sstream>
#include <string>

#include "log/logmanager.h"

namespace Log {

// One value of a statement: formatted with the stream defaults (decimal integers,
// classic locale), in fixed notation with the decimal point shown, then written.
template <class T>
std::shared_ptr<IStreamOperator> IStreamOperator::operator<<(const T& value) {
  std::stringstream text(std::ios::in | std::ios::out);
  text.setf(std::ios::fixed, std::ios::floatfield);
  text.setf(std::ios::showpoint);
  text << value;
  return Write(text.str());
}

// Every value after the first of a statement goes to the link the previous
// insertion returned.
template <class T>
std::shared_ptr<IStreamOperator> operator<<(const std::shared_ptr<IStreamOperator>& link,
                                            const T& value) {
  return link->operator<< <T>(value);
}

}  // namespace Log

#endif  // LOG_LOGSTATEMENT_H_
