/*
 * Runs one parse under limits made for it alone and turns a failure into a single line of text.
 * ReadFile makes the limits, gets the source from them, starts the bound and only then calls
 * parse. An XmlLibrary must be alive throughout, since the sources and the caught exceptions are
 * the XML library's.
 */
#include "datamodel/standin/mount/xmlguards.h"

#include <memory>
#include <new>
#include <stdexcept>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "datamodel/standin/mount/problemtext.h"

namespace kel4 {
namespace standin {
namespace mount {

namespace xml = xercesc;

XmlLibrary::XmlLibrary() { xml::XMLPlatformUtils::Initialize(); }

// Xerces counts initialisations, so this must match the constructor's call one for one.
XmlLibrary::~XmlLibrary() { xml::XMLPlatformUtils::Terminate(); }

bool ReadFile(
    const std::string& path, std::string* problem,
    const std::function<void(const xml::InputSource& source, ParseLimits& limits)>& parse) {
  if (path.find('\0') != std::string::npos) {
    *problem = path + ": a name holding a NUL byte names no file";
    return false;
  }
  // Made inside the handling of failures, so that limits made without memory fail
  // the file too.
  std::unique_ptr<ParseLimits> limits;
  try {
    limits = std::make_unique<ParseLimits>();
    // The source counts against limits->bound, so it must die before limits does, also when parse
    // throws.
    const std::unique_ptr<xml::InputSource> source = limits->sources.File(path);
    limits->bound.Start();
    parse(*source, *limits);
    // A parse that passed its bound fails, also when it ended before it was refused.
    if (!limits->bound.Passed()) return true;
    // Caught just below, so both ways of passing the bound give the same message.
    throw xml::OutOfMemoryException();
  } catch (const xml::OutOfMemoryException&) {
    *problem = path + ": out of memory while parsing";
    // limits is still null when making it ran out of memory.
    if (limits != nullptr && limits->bound.Passed()) {
      *problem += " (a parse of this file may take " +
                  std::to_string(limits->bound.PassedBound()) + " bytes)";
    }
  } catch (const std::bad_alloc&) {
    *problem = path + ": out of memory while parsing";
  } catch (const xml::SAXParseException& e) {
    // Empty when the error lies in no file these sources opened; path then stands in.
    const std::string named = limits->sources.PathOf(e.getSystemId());
    *problem = (named.empty() ? path : named) + ", line " + std::to_string(e.getLineNumber()) +
               ": " + Utf8(e.getMessage());
  } catch (const xml::XMLException& e) {
    *problem = path + ": " + Utf8(e.getMessage());
  } catch (const std::exception& e) {
    *problem = path + ": " + e.what();
  }
  return false;
}

}  // namespace mount
}  // namespace standin
}  // namespace kel4
