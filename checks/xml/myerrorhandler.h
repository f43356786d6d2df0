// MyErrorHandler: the error handler of one parse of the XML library.
//
// The library calls warning, error or fatalError for every problem it finds in the
// file being parsed; each writes one parse-error line (parseerrorline.h) and counts
// the problem. A warning counts like an error. Nothing sets the count back, so a
// handler serves one parse: the file is valid when GetErrorCount() is 0. A problem
// that the library reports without a file (it could not open or read one) is written
// with the path being parsed. The
// callbacks return normally, and the library goes on with the parse as far as it
// can. The caller owns the handler and installs it with setErrorHandler; it must
// outlive the parse.
#ifndef CHECKS_XML_MYERRORHANDLER_H_
#define CHECKS_XML_MYERRORHANDLER_H_

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

namespace kel4 {

class MyErrorHandler : public xercesc::DefaultHandler {
 public:
  // parsedPath, when not null, names the file of a problem that has no system id;
  // it must outlive the handler.
  explicit MyErrorHandler(const char* parsedPath = nullptr);
  ~MyErrorHandler() override;

  // The problems reported since construction.
  int GetErrorCount() const;

  void warning(const xercesc::SAXParseException& problem) override;
  void error(const xercesc::SAXParseException& problem) override;
  void fatalError(const xercesc::SAXParseException& problem) override;

  // Writes the parse-error line of one problem and counts it; null texts are
  // written as empty text.
  void ReportError(const char* file, XMLFileLoc line, const char* message);

 private:
  void Report(const xercesc::SAXParseException& problem);

  const char* const parsedPath_;
  int errors_ = 0;
};

}  // namespace kel4

#endif  // CHECKS_XML_MYERRORHANDLER_H_
