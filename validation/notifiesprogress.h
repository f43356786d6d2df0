// iNotifiesProgress: the events of something that reports progress.
//
// OnStart fires with the total of task units, OnProgress with the units done so far,
// OnEnd when the work is over. OnError is part of the interface; nothing fires it.
#ifndef VALIDATION_NOTIFIESPROGRESS_H_
#define VALIDATION_NOTIFIESPROGRESS_H_

#include "kel/base/event.h"

namespace kel4 {

class iNotifiesProgress {
 public:
  virtual iEvent<int>& OnStart() = 0;
  virtual iEvent<int>& OnProgress() = 0;
  virtual iEvent<void>& OnError() = 0;
  virtual iEvent<void>& OnEnd() = 0;

 protected:
  ~iNotifiesProgress() = default;
};

}  // namespace kel4

#endif  // VALIDATION_NOTIFIESPROGRESS_H_
