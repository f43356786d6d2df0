// kelResult: the result code of the data-model library. A signed 32-bit code; zero or
// more is success, a negative code failure.
//
// Results built or compared from another kelResult read its code through the virtual
// GetValue; assignment copies the field itself.
#ifndef KEL_BASE_KELRESULT_H_
#define KEL_BASE_KELRESULT_H_

#include <cstdint>

namespace kel4 {

class kelResult {
 public:
  kelResult() : code_(0) {}
  kelResult(std::int32_t code) : code_(code) {}  // NOLINT: codes convert implicitly
  kelResult(const kelResult& other) = default;
  virtual ~kelResult() = default;

  virtual kelResult& operator=(std::int32_t v) {
    code_ = v;
    return *this;
  }
  virtual kelResult& operator=(const kelResult& other) {
    code_ = other.code_;
    return *this;
  }
  virtual kelResult operator|(std::int32_t v) const { return kelResult(code_ | v); }
  virtual kelResult operator|(const kelResult& other) const {
    return kelResult(code_ | other.GetValue());
  }
  virtual kelResult& operator|=(std::int32_t v) {
    code_ |= v;
    return *this;
  }
  virtual kelResult& operator|=(const kelResult& other) {
    code_ |= other.code_;
    return *this;
  }
  virtual bool operator==(std::int32_t v) const { return code_ == v; }
  virtual bool operator==(const kelResult& other) const { return code_ == other.GetValue(); }
  virtual bool operator!=(std::int32_t v) const { return code_ != v; }
  virtual bool operator!=(const kelResult& other) const { return code_ != other.GetValue(); }
  virtual bool Succeeded() const { return code_ >= 0; }
  virtual std::int32_t GetCode() const { return code_; }
  virtual bool Failed() const { return code_ < 0; }
  virtual bool IsOk() const { return code_ >= 0; }
  virtual void Clear() { code_ = 0; }
  virtual std::int32_t GetValue() const { return code_; }

 private:
  std::int32_t code_;
};

}  // namespace kel4

#endif  // KEL_BASE_KELRESULT_H_
