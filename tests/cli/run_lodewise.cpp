/*
 * Starts the binary under test as a child process, feeds it standard input while draining both its
 * outputs, and reports what it wrote and how it ended. The environment, argument array and pipes
 * are built before the fork, so the child only joins its descriptors, applies the options and
 * execs. One poll loop then runs in the parent until both outputs reach their end, and only after
 * that is the child reaped.
 */
#include "cli/run_lodewise.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace lodewise::testing {

namespace {

void setVariable(std::vector<std::string>& environment, const std::string& assignment) {
  // The name keeps its '=', so "LANG=C" looks for "LANG=" and leaves an entry such as LANGUAGE=
  // alone.
  const std::string name = assignment.substr(0, assignment.find('=') + 1);
  for (std::string& existing : environment) {
    if (existing.starts_with(name)) {
      existing = assignment;
      return;
    }
  }
  environment.push_back(assignment);
}

}  // namespace

std::string lodewiseBinary() {
  const char* binary = std::getenv("LODEWISE_BINARY");
  if (binary == nullptr) throw std::runtime_error("LODEWISE_BINARY is not set");
  return binary;
}

std::vector<std::string> lodewiseEnvironment(const std::vector<std::string>& assignments) {
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent", "LANG=C.UTF-8"};
  // Passed on from the test's own environment, and before the caller's assignments, so that one of
  // those can still replace it.
  if (const char* cups = std::getenv("CUPS_SERVER")) environment.push_back(std::string("CUPS_SERVER=") + cups);
  for (const std::string& assignment : assignments) setVariable(environment, assignment);
  return environment;
}

ProcessResult runLodewise(const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> environment = lodewiseEnvironment(options.environment);

  // A child that ends before reading all its input must not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string binary = lodewiseBinary();
  // The pointers borrow from `binary` and `arguments`, which outlive the exec; execve does not
  // write through them.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& assignment : environment) envp.push_back(assignment.data());
  envp.push_back(nullptr);

  int in[2], out[2], err[2];
  // Close-on-exec drops the child's spare pipe ends, while dup2's copies on 0, 1 and 2 stay open.
  // A child still holding the write end of its own input would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
    if (options.fileSizeLimit != 0) {
      const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);

  // Standard input is written as the child reads it, and both outputs are
  // read meanwhile, so no pipe fills up and stops either side.
  ProcessResult result;
  std::string_view pending = options.input;
  int inFd = in[1];
  // With no input, closing at once lets the child read an end of file instead of waiting.
  if (pending.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = out[0], errFd = err[0];
  while (outFd >= 0 || errFd >= 0) {
    // poll skips a negative descriptor and clears its revents, so a closed stream keeps its slot
    // as -1.
    pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) continue;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not only POLLIN: a hang-up must lead to the read that returns 0 and
      // closes the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        (i == 0 ? outFd : errFd) = -1;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      // A piece at a time, so a write never blocks while the outputs fill.
      const ssize_t n = ::write(inFd, pending.data(), std::min<std::size_t>(pending.size(), 65536));
      if (n > 0) {
        pending.remove_prefix(static_cast<std::size_t>(n));
        // Counted as the pipe accepts them, so bytes still waiting in the pipe are included.
        result.inputTaken += static_cast<std::size_t>(n);
      }
      if (n <= 0 || pending.empty()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  result.peakKilobytes = usage.ru_maxrss;
  // A child killed by signal 9 gives 137, as a shell reports it.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace lodewise::testing
