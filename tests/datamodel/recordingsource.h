// A data source outside the data-model library that records its calls, for tests of
// the reference rules of the client layer.
#ifndef TESTS_DATAMODEL_RECORDINGSOURCE_H_
#define TESTS_DATAMODEL_RECORDINGSOURCE_H_

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "kel/base/kelresult.h"
#include "kel/datasource.h"

namespace testsupport {

using Record = std::vector<std::string>;

// A data source that writes every reference-counting and query call into a shared
// record as "<name>.<call>". Its query hands out offered (possibly another object,
// possibly null) and returns code.
class RecordingSource final : public kel4::IMultiFileDataSource {
 public:
  RecordingSource(Record* record, std::string name) : record_(record), name_(std::move(name)) {}

  long AddRef() override {
    record_->push_back(name_ + ".AddRef");
    return ++references;
  }
  long Release() override {
    record_->push_back(name_ + ".Release");
    return --references;
  }
  kel4::kelResult QueryInterface(const kel4::TovUID& iid, void** out) override {
    record_->push_back(name_ + ".QueryInterface");
    askedFor = iid;
    *out = offered;
    return kel4::kelResult(code);
  }
  std::string GetSourceName(const kel4::KELHandle<kel4::IDbObject>&) override { return name_; }
  void GetFileNames(std::list<std::string>&) override {}
  int GetLineNumber(const kel4::KELHandle<kel4::IDbObject>&) override { return 0; }

  long references = 0;
  kel4::IMultiFileDataSource* offered = nullptr;
  std::int32_t code = kel4::kKelNoInterface;
  kel4::TovUID askedFor;

 private:
  Record* record_;
  std::string name_;
};

}  // namespace testsupport

#endif  // TESTS_DATAMODEL_RECORDINGSOURCE_H_
