// The README's picture of the invoice screen is what demo_screen renders
// today, so the picture stays true as the screen changes.
#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "testing/built_program.h"
#include "testing/file_bytes.h"

namespace {

// Runs the command in a shell and collects its standard output up to end of file. A pipe that
// cannot be opened gives an empty string; a command that ends with a failure status fails the
// test, but its text is still returned.
std::string output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

TEST(DemoScreen, ReadmePictureIsTheRenderedScreen) {
  const std::string rendered = output(::tesselink::testing::builtProgramCommand(TESSELINK_TOOLS_DIR "/demo_screen"));
  ASSERT_EQ(std::count(rendered.begin(), rendered.end(), '\n'), 25) << rendered;
  EXPECT_NE(rendered.find("INVOICE #:    10001"), std::string::npos) << rendered;
  EXPECT_NE(rendered.find("Subtotal:"), std::string::npos) << rendered;

  const std::string readme =
      ::tesselink::testing::readFile(std::string(TESSELINK_SOURCE_DIR) + "/README.md").value_or("");
  const std::string opening = "<!-- demo_screen -->\n```text\n";
  const std::size_t start = readme.find(opening);
  ASSERT_NE(start, std::string::npos) << "README.md has no demo_screen picture";
  // The search starts past the opening, because the opening itself holds three backticks and a
  // search from start would stop at them.
  const std::size_t end = readme.find("```", start + opening.size());
  ASSERT_NE(end, std::string::npos);
  // The comparison is byte for byte, so the newline after the last row, just before the closing
  // fence, counts too.
  EXPECT_EQ(readme.substr(start + opening.size(), end - start - opening.size()), rendered)
      << "regenerate the README's picture with build/tools/demo_screen";
}

}  // namespace
