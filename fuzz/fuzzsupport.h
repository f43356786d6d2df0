// What the fuzz targets share: failing a run with a message, a scratch folder for
// the files that the checks read, the report captured as typed messages and held to
// the rule for outside text, and the test that keeps inputs naming external
// resources away from the XML library.
//
// A target calls these from LLVMFuzzerTestOneInput, on libFuzzer's one thread.
#ifndef FUZZ_FUZZSUPPORT_H_
#define FUZZ_FUZZSUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "log/standin/testing.h"
#include "tests/reportrule.h"

namespace fuzzsupport {

// Ends the process with what went wrong; libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool condition, const std::string& what) {
  if (!condition) Fail(what);
}

// A folder of its own under $TMPDIR (or /tmp), made on construction and removed,
// with the files named through Path, on destruction.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* const tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelfuzz.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) Fail("cannot make a scratch folder");
    folder_ = buffer.data();
  }
  ~ScratchFolder() {
    for (const std::string& file : files_) unlink(file.c_str());
    rmdir(folder_.c_str());
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The path of name in the folder.
  std::string Path(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    for (const std::string& file : files_) {
      if (file == path) return path;
    }
    files_.push_back(path);
    return path;
  }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

// Replaces the file at path with the bytes given, or fails the run.
inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write " + path);
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) Fail("cannot write " + path);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Each message as its text, after "E: " for an Error and "W: " for a Warning.
inline std::vector<std::string> TypedLines(const std::vector<Log::testing::Message>& messages) {
  std::vector<std::string> lines;
  for (const Log::testing::Message& m : messages) {
    const char* tag = m.type == Log::Error ? "E: " : m.type == Log::Warning ? "W: " : "";
    lines.push_back(tag + m.text);
  }
  return lines;
}

// Fails the run when a line of the report holds a byte that the report's rule for
// outside text shows as an escape (tests/reportrule.h), other than the line ends that
// close it: nothing a file holds may reach the reader's terminal as a control, nor
// turn the text around.
inline void CheckNoForbiddenBytes(const std::vector<std::string>& lines,
                                  const std::string& context) {
  for (const std::string& line : lines) {
    const std::size_t end = line.find_last_not_of('\n') + 1;
    if (testsupport::FirstForbiddenByte(line.substr(0, end)) != std::string::npos)
      Fail("a forbidden byte in the line [" + testsupport::ShownByTheRule(line) + "]; " + context);
  }
}

inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The inputs a target skips: those that would make the XML library, parsing them
// with the checks' settings, open a resource other than the document itself (an
// external DTD subset, or an external entity, general or parameter).
//
// The checks read such a resource when it is a local file, which stored files may
// rely on. A fuzz input must not reach that: the library would read files anywhere
// on the machine, a name that does not exist costs the retrying open its pauses, and
// Debian's Xerces-C loses a small block on every parse that loads an external DTD.
// Schema-location hints are not skipped, since no parse of the checks follows them,
// nor entities nested in entities, which every parser stops at its limit on
// expansions.
//
// The test is a parse by the library itself, so that every encoding the library
// reads is decoded as the checks' parsers decode it: without namespaces (the most
// lenient of the checks' settings, so it reads at least as far as any of them), with
// external DTDs loaded, with the checks' limit on entity expansions, and with a
// resolver that stops the parse at the first resource the library asks for.
class InputProbe : public xercesc::DefaultHandler {
 public:
  bool Skip(const std::uint8_t* data, std::size_t size) {
    // The limits outlive the reader that holds them.
    xercesc::SecurityManager limits;
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, true);
    reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &limits);
    reader->setContentHandler(this);
    reader->setErrorHandler(this);
    reader->setEntityResolver(this);
    const xercesc::MemBufInputSource source(data, size, "fuzz-input");
    try {
      reader->parse(source);
    } catch (const Stop&) {
      return true;
    } catch (...) {
      // Whatever else ends the parse, it asked for nothing before.
    }
    return false;
  }

  xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
    throw Stop();
  }

 private:
  // Thrown by the resolver; caught by Skip.
  struct Stop {};
};

inline bool SkipInput(const std::uint8_t* data, std::size_t size) {
  InputProbe probe;
  return probe.Skip(data, size);
}

using Lines = std::vector<std::string>;

// The progress a check reported, increment by increment.
class ProgressRecord {
 public:
  void Fired(int units) { fired.push_back(units); }
  std::vector<int> fired;
};

// Lines of a report, one per line in brackets, for a failure message.
inline std::string Dump(const Lines& lines) {
  std::string all;
  for (const std::string& line : lines) all += "  [" + line + "]\n";
  return all;
}

}  // namespace fuzzsupport

#endif  // FUZZ_FUZZSUPPORT_H_
