// DecodeURI on any bytes: it never reads or writes outside the text, the result is
// never longer than the input, text without '%' comes back unchanged, and the
// result is what a plain one-pass decoder gives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "checks/xml/projecturis.h"
#include "fuzz/fuzzsupport.h"

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoding written as plainly as it can be: an escape is '%' and two hex
// digits, it gives one byte, and scanning goes on after it.
std::string ReferenceDecode(const std::string& encoded) {
  std::string decoded;
  std::size_t i = 0;
  while (i < encoded.size()) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && Hex(encoded[i + 1]) >= 0 &&
        Hex(encoded[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(Hex(encoded[i + 1]) * 16 + Hex(encoded[i + 2])));
      i += 3;
    } else {
      decoded.push_back(encoded[i]);
      i += 1;
    }
  }
  return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzsupport::Check;
  const std::string encoded(reinterpret_cast<const char*>(data), size);
  const std::string decoded = kel4::DecodeURI(encoded);

  Check(decoded.size() <= encoded.size(), "the decoded text is longer than the input");
  if (encoded.find('%') == std::string::npos) {
    Check(decoded == encoded, "text without '%' did not come back unchanged");
  }
  Check(decoded == ReferenceDecode(encoded), "the decoding differs from one plain pass");
  return 0;
}
