// Running the built program (TESSELINK_BINARY, under the emulator in a
// cross build) from a test, with its standard streams and limits set as a
// shell would set them, and reading back how it ended.
#ifndef TESSELINK_TESTING_PROGRAM_RUN_H_
#define TESSELINK_TESTING_PROGRAM_RUN_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/built_program.h"
#include "testing/file_bytes.h"

namespace tesselink::testing {

// The exit status of a child that exited, or 128 and the signal that ended
// it, as a shell tells them apart.
inline int exitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Where a run's standard output goes.
enum class ProgramOutput {
  kFile,        // into outputPath
  kNull,        // /dev/null
  kDescriptor,  // onto outputFd, the test's own
  kClosed,      // closed, as >&- leaves it
  kFull,        // /dev/full, where every write fails with ENOSPC
  kClosedPipe,  // a pipe whose reader has gone
};

// How a run starts. Paths are the test's, taken before the program enters
// `directory`; standard input is /dev/null unless closed.
struct ProgramStart {
  std::vector<std::string> args;  // the words after the program's name
  std::string directory;          // where the program runs; "" for the test's directory
  ProgramOutput output = ProgramOutput::kFile;
  std::string outputPath = "program.out";
  int outputFd = -1;
  std::string errorPath = "program.err";
  int errorFd = -1;  // when not -1, standard error is this descriptor of the test's, not errorPath
  bool inputClosed = false;
  bool errorClosed = false;
  bool ownSession = false;   // a session of its own: no controlling terminal
  rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE in bytes, when not 0
};

// Starts the program, SIGPIPE at its default as a shell leaves it. Returns
// its process, or -1 when it could not be forked.
inline pid_t startBuiltProgram(const ProgramStart& start) {
  std::vector<std::string> words = builtProgramWords(TESSELINK_BINARY);
  words.insert(words.end(), start.args.begin(), start.args.end());
  int pipeFds[2] = {-1, -1};
  if (start.output == ProgramOutput::kClosedPipe && ::pipe(pipeFds) == 0) ::close(pipeFds[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    const int input = ::open("/dev/null", O_RDONLY);
    const int error =
        start.errorFd >= 0 ? start.errorFd : ::open(start.errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int output = -1;
    switch (start.output) {
      case ProgramOutput::kFile: output = ::open(start.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
      case ProgramOutput::kNull:
      case ProgramOutput::kClosed: output = ::open("/dev/null", O_WRONLY); break;
      case ProgramOutput::kDescriptor: output = start.outputFd; break;
      case ProgramOutput::kFull: output = ::open("/dev/full", O_WRONLY); break;
      case ProgramOutput::kClosedPipe: output = pipeFds[1]; break;
    }
    if (input < 0 || error < 0 || output < 0) ::_exit(126);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(error, STDERR_FILENO);
    if (start.inputClosed) ::close(STDIN_FILENO);
    if (start.output == ProgramOutput::kClosed) ::close(STDOUT_FILENO);
    if (start.errorClosed) ::close(STDERR_FILENO);
    if (!start.directory.empty() && ::chdir(start.directory.c_str()) != 0) ::_exit(126);
    if (start.ownSession) ::setsid();
    // A run a test ends by a signal that dumps core (SIGQUIT) leaves no
    // core file among the files the test compares.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (start.fileSizeLimit != 0) {
      const rlimit limit{start.fileSizeLimit, start.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  return child;
}

// How a run ended: its exit status, what it wrote to standard output (for
// ProgramOutput::kFile) and to standard error.
struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Waits for a program that `start` started, and reads its files back.
inline ProgramRun finishBuiltProgram(pid_t child, const ProgramStart& start) {
  ProgramRun run;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child) run.status = exitStatus(status);
  if (start.output == ProgramOutput::kFile) run.output = readFile(start.outputPath).value_or("");
  run.errors = readFile(start.errorPath).value_or("");
  return run;
}

inline ProgramRun runBuiltProgram(const ProgramStart& start) {
  return finishBuiltProgram(startBuiltProgram(start), start);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_PROGRAM_RUN_H_
