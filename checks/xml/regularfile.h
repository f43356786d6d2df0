// Opening a file for reading only when it is a regular file.
//
// fopen of a FIFO waits for a writer, and a directory or a device opens as a stream
// that reads as nothing or as an error. The system reads only regular files: every
// other kind of path is refused as a file that cannot be opened is, without blocking.
#ifndef CHECKS_XML_REGULARFILE_H_
#define CHECKS_XML_REGULARFILE_H_

#include <cstdio>

namespace kel4 {

// The regular file at path, open for reading as by fopen(path, "r"); null, with
// nothing opened, when path names no regular file or it cannot be opened. Never
// blocks on a FIFO. The caller closes the file with fclose.
std::FILE* OpenRegularFile(const char* path);

}  // namespace kel4

#endif  // CHECKS_XML_REGULARFILE_H_
