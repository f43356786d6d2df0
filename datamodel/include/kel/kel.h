// The data-model library's interface, whole.
#ifndef KEL_KEL_H_
#define KEL_KEL_H_

#include "kel/base/callback.h"
#include "kel/base/cvector.h"
#include "kel/base/event.h"
#include "kel/base/kelptr.h"
#include "kel/base/kelresult.h"
#include "kel/constiterator.h"
#include "kel/datamodelmgr.h"
#include "kel/datasource.h"
#include "kel/dbobject.h"
#include "kel/exbase.h"
#include "kel/kelhandle.h"
#include "kel/kelinstance.h"
#include "kel/queryresult.h"
#include "kel/tovuid.h"

#endif  // KEL_KEL_H_
