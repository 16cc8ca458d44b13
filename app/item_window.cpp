// The item detail window. Until it is drawn, Enter on a line waits for a
// key so the loop keeps its rhythm.
#include "app/viewer.h"

namespace tesselink {

void Viewer::showItemDetail(int /*index*/) { toolkit.waitForKey(); }

}  // namespace tesselink
