#include "datamodel/standin/faults.h"

#include <map>
#include <string>
#include <vector>

#include "datamodel/standin/testing.h"
#include "kel/exbase.h"

namespace kel4 {
namespace {

struct Rule {
  std::string operation;  // empty: any operation
  long nth;               // 1-based, counted from the rule's creation
  testing::FaultMode mode;
  long base;  // calls already made when the rule was created
};

struct Faults {
  std::vector<Rule> rules;
  // Calls of each operation that a rule names, counted from the first such rule: a
  // rule counts from its own creation, so earlier calls need no count.
  std::map<std::string, long> callsOf;
  std::vector<std::string> log;
  long calls = 0;
  long fired = 0;
  long references = 0;
  bool recording = false;

  bool Fails(const Rule& rule, const std::string& operation) const {
    if (!rule.operation.empty() && rule.operation != operation) return false;
    const long made = rule.operation.empty() ? calls : callsOf.at(operation);
    const long n = made - rule.base;
    return rule.mode == testing::FaultMode::kOnce ? n == rule.nth : n >= rule.nth;
  }
};

Faults& State() {
  // Never destroyed: a host may release its last reference while the process exits.
  static Faults* const faults = new Faults;
  return *faults;
}

}  // namespace

namespace standin {

bool Failing(const char* operation) {
  Faults& f = State();
  ++f.calls;
  if (f.recording) f.log.emplace_back(operation);
  // Without a rule nothing fails and no operation needs its own count: the common case.
  if (f.rules.empty()) return false;
  const std::string name(operation);
  const auto counted = f.callsOf.find(name);
  if (counted != f.callsOf.end()) ++counted->second;
  for (const Rule& rule : f.rules) {
    if (f.Fails(rule, name)) {
      ++f.fired;
      return true;
    }
  }
  return false;
}

void Enter(const char* operation) {
  if (Failing(operation)) throw ExBase(std::string("injected fault in ") + operation);
}

void CountReference(long delta) { State().references += delta; }

}  // namespace standin

namespace testing {

long LiveReferences() { return State().references; }

void FailCall(const std::string& operation, long nth, FaultMode mode) {
  Faults& f = State();
  f.rules.push_back({operation, nth, mode, f.callsOf[operation]});
}

void FailAnyCall(long nth, FaultMode mode) {
  Faults& f = State();
  f.rules.push_back({std::string(), nth, mode, f.calls});
}

void ClearFaults() {
  Faults& f = State();
  const long references = f.references;
  const bool recording = f.recording;
  f = Faults();
  f.references = references;
  f.recording = recording;
}

void RecordCalls(bool on) { State().recording = on; }
long CallCount() { return State().calls; }
long FaultsFired() { return State().fired; }
const std::vector<std::string>& CallLog() { return State().log; }

}  // namespace testing
}  // namespace kel4
