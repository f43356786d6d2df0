// The validation library: everything a host or a check author needs.
//
// A host creates one CValidationManager, registers checks (checks/) for the pre-mount,
// post-mount and un-mount stages, and runs the stages around its own mounting of a
// database; see validation/validationmanager.h. A check derives from
// IValidationPlugin (validation/validationplugin.h) and writes its findings with
// log statements:
//
//   Log::Singleton::Instance() << Log::Error << "Invalid type\n";
//
// checks/xml/xmlvalidation.h loads a schema and validates one XML file as the file
// checks do; validation/reporttext.h shows outside text (a path, a name) as every
// line of the report shows it.
#ifndef KELVALIDATION_H_
#define KELVALIDATION_H_

#include "checks/chkdumpall.h"
#include "checks/chkkelfiles.h"
#include "checks/chkkeltermination.h"
#include "checks/chkmetadataload.h"
#include "checks/chkmetadataowner.h"
#include "checks/chkmigration.h"
#include "checks/chkproject.h"
#include "checks/chkstats.h"
#include "checks/chktypeload.h"
#include "checks/chkunloadall.h"
#include "checks/chkvalueload.h"
#include "checks/chkvaluetype.h"
#include "checks/xml/xmlvalidation.h"
#include "kel/kel.h"
#include "log/logmanager.h"
#include "validation/reporttext.h"
#include "validation/scopedlogerrorcounter.h"
#include "validation/validationmanager.h"
#include "validation/validationplugin.h"

#endif  // KELVALIDATION_H_
