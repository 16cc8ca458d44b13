// How a test starts a program of this build. A cross build's programs (arm64
// ones on an x86-64 machine, say) cannot run by themselves: they run under
// the emulator CMake was configured with (CMAKE_CROSSCOMPILING_EMULATOR),
// which the build hands in as TESSELINK_EMULATOR, its words separated by
// spaces. In a native build it is empty and the program runs directly.
#ifndef TESSELINK_TESTING_BUILT_PROGRAM_H_
#define TESSELINK_TESTING_BUILT_PROGRAM_H_

#include <sstream>
#include <string>
#include <vector>

namespace tesselink::testing {

// The words that start `program`: the emulator's, if any, then the program.
inline std::vector<std::string> builtProgramWords(const std::string& program) {
  std::vector<std::string> words;
  std::istringstream emulator(TESSELINK_EMULATOR);
  for (std::string word; emulator >> word;) words.push_back(word);
  words.push_back(program);
  return words;
}

// `word` as one word for sh, whatever it holds.
inline std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The words of builtProgramWords as one sh command line.
inline std::string builtProgramCommand(const std::string& program) {
  std::string line;
  for (const std::string& word : builtProgramWords(program)) {
    if (!line.empty()) line += ' ';
    line += shellQuoted(word);
  }
  return line;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_BUILT_PROGRAM_H_
