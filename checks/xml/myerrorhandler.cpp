/*
 * Turns each problem the XML library reports, whatever its severity, into one report line and one
 * step of a single count. The three callbacks share one path: Report picks the texts, then
 * ReportError writes and counts them.
 */
#include "checks/xml/myerrorhandler.h"

#include "checks/xml/parseerrorline.h"
#include "checks/xml/transcodedstring.h"

namespace kel4 {

MyErrorHandler::MyErrorHandler(const char* parsedPath) : parsedPath_(parsedPath) {}

MyErrorHandler::~MyErrorHandler() = default;

int MyErrorHandler::GetErrorCount() const { return errors_; }

void MyErrorHandler::warning(const xercesc::SAXParseException& problem) { Report(problem); }

void MyErrorHandler::error(const xercesc::SAXParseException& problem) { Report(problem); }

void MyErrorHandler::fatalError(const xercesc::SAXParseException& problem) { Report(problem); }

void MyErrorHandler::ReportError(const char* file, XMLFileLoc line, const char* message) {
  WriteParseErrorLine(file, line, message);
  ++errors_;
}

void MyErrorHandler::Report(const xercesc::SAXParseException& problem) {
  const TranscodedString message(problem.getMessage());
  const TranscodedString file(problem.getSystemId());
  // The system id can be empty as well as null, and either falls back to parsedPath_. When that is
  // null too, the file part of the line stays empty.
  const bool named = file.Get() != nullptr && *file.Get() != '\0';
  ReportError(named || parsedPath_ == nullptr ? file.Get() : parsedPath_, problem.getLineNumber(),
              message.Get());
}

}  // namespace kel4
