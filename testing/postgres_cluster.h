// Test support: a private PostgreSQL cluster of Debian's postgresql-15, made
// for a test and gone after it.
//
// initdb makes the cluster in a fresh temporary directory, and pg_ctl starts
// its server listening only on a Unix socket in that directory
// (listen_addresses empty: no TCP port, nothing another program on the
// machine could meet). The server refuses to run as root, so under root the
// directory is given to the unprivileged user nobody and every program of
// the cluster, psql among them, runs as nobody through runuser. The server
// is stopped and the directory removed when the object goes; a guard
// process, watching the test's own, does the same should the test die
// without its destructor (an abort, a signal).
#ifndef TESSELINK_TESTING_POSTGRES_CLUSTER_H_
#define TESSELINK_TESTING_POSTGRES_CLUSTER_H_

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"

namespace tesselink::testing {

// Where Debian's postgresql-15 puts its programs.
inline constexpr const char* kPostgresBinaries = "/usr/lib/postgresql/15/bin";

// A shell word for `text`: in single quotes, each one in it closed and
// reopened around an escaped one.
inline std::string shellWord(const std::string& text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// How a shell command ended and what it wrote on both its streams.
struct ShellRun {
  int status = -1;  // its exit status; 128 + the signal that ended it
  std::string output;
};

inline ShellRun runShell(const std::string& command) {
  ShellRun run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class PostgresCluster {
 public:
  // Why no cluster can be had here, when the packages are not installed;
  // nothing when they are.
  static std::string missingPackages() {
    const std::string binaries = kPostgresBinaries;
    if (!std::filesystem::exists(binaries + "/initdb") || !std::filesystem::exists(binaries + "/pg_ctl")) {
      return "postgresql-15 is not installed (" + binaries + "/initdb): ./run test installs it";
    }
    if (runShell("command -v psql").status != 0) return "psql is not installed: ./run test installs it";
    return {};
  }

  // Makes and starts the cluster; `failure` says why when it cannot.
  static std::unique_ptr<PostgresCluster> start(std::string& failure) {
    std::unique_ptr<PostgresCluster> cluster(new PostgresCluster);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::chown(cluster->directory_.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        failure = "cannot give the cluster's directory to nobody";
        return nullptr;
      }
      cluster->asUser_ = "runuser -u nobody -- ";
    }
    const std::string bin = std::string(kPostgresBinaries) + "/";
    const std::string dir = shellWord(cluster->directory_.path().string());
    ShellRun made = runShell(cluster->asUser_ + bin + "initdb --no-sync -A trust -U postgres -E UTF8 --locale=C -D " +
                             dir + "/data");
    if (made.status != 0) {
      failure = "initdb failed: " + made.output;
      return nullptr;
    }
    cluster->guard();
    ShellRun started =
        runShell(cluster->asUser_ + bin + "pg_ctl -w -s -D " + dir + "/data -l " + dir + "/server.log -o " +
                 shellWord("-c listen_addresses='' -k " + cluster->directory_.path().string() +
                           " -c fsync=off -c full_page_writes=off") +
                 " start");
    if (started.status != 0) {
      failure = "pg_ctl start failed: " + started.output + runShell("cat " + dir + "/server.log").output;
      return nullptr;
    }
    cluster->running_ = true;
    return cluster;
  }

  ~PostgresCluster() {
    if (running_) stop();
    if (guard_ > 0) ::kill(guard_, SIGTERM);
    // Under root, nobody's files in the directory go with it all the same.
  }
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // The cluster's directory, which its user owns: the server's data, its
  // socket and log, and room for files psql is to read.
  std::string directory() const { return directory_.path().string(); }

  // The words that start psql on the cluster's database "postgres" as the
  // cluster's user, over the socket, without any psqlrc, before its own
  // arguments.
  std::string psql() const {
    // nobody may not enter the test's directory: psql starts in /.
    return "cd / && " + asUser_ + "psql -X -h " + shellWord(directory_.path().string()) + " -U postgres -d postgres ";
  }

  // Runs `sql` (one -c command) and gives its rows unaligned, fields
  // separated by '|', without header or footer.
  ShellRun query(const std::string& sql) const { return runShell(psql() + "-q -A -t -c " + shellWord(sql)); }

  // Loads the script in `file` as the manual page says, with ON_ERROR_STOP.
  ShellRun load(const std::string& file) const {
    return runShell(psql() + "-q -v ON_ERROR_STOP=1 -f - < " + shellWord(std::filesystem::absolute(file).string()));
  }

 private:
  PostgresCluster() : directory_("tesselink-postgres") {}

  void stop() {
    runShell(asUser_ + std::string(kPostgresBinaries) + "/pg_ctl -s -m immediate -D " +
             shellWord(directory_.path().string()) + "/data stop");
    running_ = false;
  }

  // A process of its own session that waits for the test to end and then
  // stops the server and removes the directory, should the test not have.
  void guard() {
    const std::string dir = shellWord(directory_.path().string());
    const std::string script = "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done; " +
                               asUser_ + kPostgresBinaries + "/pg_ctl -s -m immediate -D " + dir +
                               "/data stop >/dev/null 2>&1; rm -rf " + dir;
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    guard_ = child;
  }

  TemporaryDirectory directory_;
  std::string asUser_;  // "runuser -u nobody -- " under root
  bool running_ = false;
  pid_t guard_ = -1;
};

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_POSTGRES_CLUSTER_H_
