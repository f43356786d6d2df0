// The fault points every library operation passes through (see testing.h).
#ifndef DATAMODEL_STANDIN_FAULTS_H_
#define DATAMODEL_STANDIN_FAULTS_H_

namespace kel4 {
namespace standin {

// Counts a call of operation; true when it must fail.
bool Failing(const char* operation);
// Counts a call of operation; throws ExBase when it must fail.
void Enter(const char* operation);

// Reference bookkeeping behind testing::LiveReferences.
void CountReference(long delta);

}  // namespace standin
}  // namespace kel4

#endif  // DATAMODEL_STANDIN_FAULTS_H_
