// The standard streams as the program finds them at start.
#ifndef TESSELINK_BASE_STANDARD_STREAMS_H_
#define TESSELINK_BASE_STANDARD_STREAMS_H_

#include "base/status.h"

namespace tesselink {

// Which of the standard streams were closed when the program started.
struct StandardStreams {
  bool closed[3] = {};
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing) and notes in `streams` which were. To be
// called before anything else is opened: a file opened while one of them is
// closed takes its number, and what the program writes to that stream (a
// message on standard error, say) would land in it, in a store file. A
// failure, with the open's errno, when /dev/null cannot be opened on one of
// them.
Status openClosedStandardStreams(StandardStreams& streams);

}  // namespace tesselink

#endif  // TESSELINK_BASE_STANDARD_STREAMS_H_
