// A fixture for the object checks: a small database of the stand-in data model, a
// manager that runs one check in a post-mount run with progress reported, and the
// texts the report should hold.
#ifndef TESTS_CHECKS_CHECKTEST_H_
#define TESTS_CHECKS_CHECKTEST_H_

#include <string>
#include <vector>

#include "datamodel/standin/database.h"
#include "kelvalidation.h"
#include "testsupport.h"

namespace testsupport {

using kel4::standin::ObjectKind;
using kel4::standin::ObjectSpec;

const std::string kPostMount =
    "==============  KEL Validation Report: Post-Mount  ==============\n";
const std::string kUnMount = "===============  KEL Validation Report: Un-Mount  ===============\n";
const std::string kOk = "---------------------          OK!          ---------------------\n\n";
const std::string kFailed = "---------------------        FAILED!        ---------------------\n\n";

class CheckTest : public ReportTest {
 protected:
  // Source 0 is a multi-file source, 1 the volatile source, 2 a plain source.
  CheckTest() {
    spec_.sources = {{"Files", true, {"one.kel"}}, {"Volatile", false, {}}, {"Plain", false, {}}};
    spec_.volatileSource = 1;
  }
  void TearDown() override {
    manager_.Reset();
    instance_.Reset(nullptr);
    ReportTest::TearDown();
  }

  // Adds an object and returns its index; ids and lines follow the index.
  int Add(ObjectKind kind, const std::string& name, int valueType = -1, int owner = -1,
          int source = 0) {
    ObjectSpec o;
    o.kind = kind;
    const int index = static_cast<int>(spec_.objects.size());
    o.id.data1 = 0x100 + index;
    o.version.data1 = 0x200 + index;
    o.runtimeType.data1 = 0x300 + static_cast<int>(kind);
    o.name = name;
    o.uri = "kel:/" + name;
    o.source = source;
    o.line = 10 + index;
    o.valueType = valueType;
    o.owner = owner;
    spec_.objects.push_back(o);
    return index;
  }
  int Type(const std::string& name, int source = 0) {
    return Add(ObjectKind::kType, name, -1, -1, source);
  }
  int Value(const std::string& name, int type, int source = 0) {
    return Add(ObjectKind::kValue, name, type, -1, source);
  }
  int Meta(const std::string& name, int type, int owner, int source = 0) {
    return Add(ObjectKind::kMetaData, name, type, owner, source);
  }

  // Builds the database from spec_ (once).
  kel4::KELPtr<kel4::IKELInstance>& Instance() {
    if (!instance_) instance_ = kel4::standin::CreateInstance(spec_);
    return instance_;
  }
  // What the database now says of one object.
  bool IsLoaded(int index) {
    return kel4::KELHandle<kel4::IDbObject>(index, kel4::standin::InstanceNumber(Instance()))
        .IsLoaded();
  }

  // Registers check for the post-mount (or un-mount) stage and records the progress
  // it reports.
  template <class Check>
  Check* Register(Check* check, bool unMount = false) {
    check->OnProgress().Add(kel4::MakeCallback(&CheckTest::Record, this));
    if (unMount) {
      manager_.AddUnMountValidation(check);
    } else {
      manager_.AddPostMountValidation(check);
    }
    return check;
  }

  // A post-mount run over the database, with progress reported; total is what the
  // run announced as the checks' task units.
  int RunPostMount() {
    manager_.EnableProgressReporting(kel4::CValidationManager::PostMount);
    manager_.OnStart().Add(kel4::MakeCallback(&CheckTest::Start, this));
    const int result = manager_.ValidatePostMount(Instance());
    manager_.OnStart().Remove(kel4::MakeCallback(&CheckTest::Start, this));
    return result;
  }

  // The report section of one check that was run alone.
  static std::string Section(const kel4::IValidationPlugin& check, const std::string& body,
                             bool ok) {
    auto& c = const_cast<kel4::IValidationPlugin&>(check);
    return kPostMount + c.GetName() + ": " + c.GetDescription() + "\n" + body +
           (ok ? kOk : kFailed);
  }

  // The dump block of object index as the database holds it now.
  std::string Dump(int index) {
    const ObjectSpec& o = spec_.objects[index];
    const bool multiFile = o.source >= 0 && spec_.sources[o.source].multiFile;
    const kel4::KELHandle<kel4::IDbObject> h(index, kel4::standin::InstanceNumber(Instance()));
    auto yes = [](bool b) { return std::string(b ? "YES" : "NO"); };
    return std::string("\n") +
           "\t****************************************************\n"
           "\t*               IDBOBJECT DEBUG DUMP               *\n"
           "\t****************************************************\n" +
           "\tUID : " + o.id.ToString() + "\n" + "\tVID : " + o.version.ToString() + "\n" +
           "\tRuntime UID : " + o.runtimeType.ToString() + "\n" + "\tName : " + o.name + "\n" +
           "\tURI : " + o.uri + "\n" + "\tLine : " + std::to_string(multiFile ? o.line : 0) + "\n" +
           "\tData Source : " + spec_.sources[o.source].name + "\n" +
           "\tCache Index : " + std::to_string(index) + "\n" + "\tLoaded : " + yes(h.IsLoaded()) +
           "\n" + "\tDirty : " + yes(h.IsDirty()) + "\n" + "\tPersisted : " + yes(h.IsPersisted()) +
           "\n" + "\tDeleted : " + yes(h.IsDeleted()) + "\n" + "\n";
  }

  void Record(int units) { progress_.push_back(units); }
  void Start(int total) { total_ = total; }

  kel4::standin::DatabaseSpec spec_;
  kel4::KELPtr<kel4::IKELInstance> instance_;
  kel4::CValidationManager manager_;
  std::vector<int> progress_;  // increments the checks reported, in order
  int total_ = -1;             // task units the run announced
};

}  // namespace testsupport

#endif  // TESTS_CHECKS_CHECKTEST_H_
