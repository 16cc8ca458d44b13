// The printed invoice. No printer stream yet: F2 prints nothing.
#include "app/viewer.h"

namespace tesselink {

void Viewer::printInvoice() {}

}  // namespace tesselink
