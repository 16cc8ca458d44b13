// demo_screen: the demo's first invoice as the operator sees it when the
// viewer opens, printed as 25 lines of text. It writes the demo store into
// a scratch directory, runs the viewer there on the headless back end until
// it first waits for a key, prints that screen and removes the store again.
// The README's picture of the screen is this program's output.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "tools/demo_store.h"
#include "viewer/screen_picture.h"
#include "viewer/viewer.h"

namespace {

using namespace tesselink;

// Keeps the first screen the viewer shows; every key reads as Esc.
class FirstScreen : public HeadlessBackend {
 public:
  void present(const ScreenBuffer& screen, const CursorState& cursor) override {
    HeadlessBackend::present(screen, cursor);
    if (!first) first = screen;
  }
  std::optional<ScreenBuffer> first;
};

}  // namespace

int main() {
  std::string scratch = (std::filesystem::temp_directory_path() / "tesselink-demo-screen-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) {
    std::perror("demo_screen: scratch directory");
    return 1;
  }
  const std::string store = scratch + "/store";
  const Status written = demo::writeDemoStore(demo::buildDemoStore(), store);
  std::string error = written.text();
  bool shown = false;
  if (written) {
    std::error_code ignored;
    const std::filesystem::path previous = std::filesystem::current_path(ignored);
    std::filesystem::current_path(store, ignored);
    FirstScreen backend;
    WindowToolkit toolkit(backend);
    Viewer viewer(toolkit);
    static_cast<void>(viewer.run());  // the first screen, caught below, is all that counts
    std::filesystem::current_path(previous, ignored);
    if (backend.first) {
      std::fputs(screenCharacters(*backend.first).c_str(), stdout);
      shown = true;
    } else {
      error = "the viewer showed no screen";
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  if (!shown) std::fprintf(stderr, "demo_screen: %s\n", error.c_str());
  return shown ? 0 : 1;
}
