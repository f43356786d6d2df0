// A check whose behaviour a test writes down: what Validate returns, where it throws,
// what it logs and how much progress it reports. Every call, and the check's
// deletion, is written to a journal shared by the checks of a test.
#ifndef TESTS_VALIDATION_SCRIPTEDPLUGIN_H_
#define TESTS_VALIDATION_SCRIPTEDPLUGIN_H_

#include <functional>
#include <string>
#include <vector>

#include "kelvalidation.h"

namespace testsupport {

struct Script {
  enum Throw { kNone, kPreValidate, kGetTaskCount, kValidate, kPostValidate };

  int result = 0;                // what Validate returns
  Throw throws = kNone;          // the operation that throws instead
  bool logsError = false;        // Validate logs an Error line
  int taskCount = 0;             // what GetTaskCount returns
  std::vector<int> progress;     // increments fired during Validate
  std::function<void()> during;  // also called by Validate
};

class ScriptedPlugin : public kel4::IValidationPlugin {
 public:
  ScriptedPlugin(kel4::CValidationManager* manager, std::string name, Script script,
                 std::vector<std::string>* journal)
      : IValidationPlugin(manager), script_(std::move(script)), journal_(journal) {
    name_ = std::move(name);
    description_ = "Does what " + name_ + " is told";
  }
  ~ScriptedPlugin() override { Note("deleted"); }

  void PreValidate() override {
    Note("PreValidate");
    if (script_.throws == Script::kPreValidate) throw 1;
  }
  int GetTaskCount() override {
    Note("GetTaskCount");
    if (script_.throws == Script::kGetTaskCount) throw 2;
    return script_.taskCount;
  }
  int Validate() override {
    Note("Validate");
    for (int units : script_.progress) progress_.Fire(units);
    if (script_.during) script_.during();
    if (script_.logsError) Log::Singleton::Instance() << Log::Error << name_ << " found a fault\n";
    if (script_.throws == Script::kValidate) throw std::string("thrown");
    return script_.result;
  }
  void PostValidate() override {
    Note("PostValidate");
    if (script_.throws == Script::kPostValidate) throw 4.0;
  }

  // Fires progress from outside a run (as a plain event of the check).
  void FireProgress(int units) { progress_.Fire(units); }

 private:
  void Note(const std::string& what) { journal_->push_back(name_ + "." + what); }

  Script script_;
  std::vector<std::string>* journal_;
};

}  // namespace testsupport

#endif  // TESTS_VALIDATION_SCRIPTEDPLUGIN_H_
