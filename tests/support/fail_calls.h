// Runs the real program with tarvo_fail_calls preloaded (fail_calls_preload.cpp):
// one call of its output path made to fail, or the run killed there, and the
// list of the calls it made.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_executable.h"
#include "tests/support/temp_dir.h"

namespace tarvo::test {

// What the preloaded library is to do in one run.
struct CallFailure {
  std::string folder;      // counting starts at the first call on a path in it
  long at = 0;             // the counted call that fails, 1 the first; 0: none
  long times = 1;          // how many counted calls from `at` fail; 0: every one
  std::string action;      // an error number ("5"); "kill": SIGKILL at that call;
                           // "signal:N": signal N raised, then the call made
  std::string always;      // "name=errno,...": calls of those names always fail
  std::string onlyCall;    // count only calls of this name; empty: every call
  bool noUnnamedFiles = false;  // O_TMPFILE fails with EOPNOTSUPP
  long pid = 0;            // what getpid answers; 0: the true one
  std::string log;         // a file that gets one line per counted call; empty: none
};

// The library's file, which the build names to the test program that uses it.
inline std::string FailCallsLibrary() {
#ifdef TARVO_FAIL_CALLS_LIBRARY
  return TARVO_FAIL_CALLS_LIBRARY;
#else
  return std::string();
#endif
}

// The environment entries for RunTarvo. A sanitized program wants its
// runtime first among the libraries; the preloaded one only passes calls on.
inline std::vector<std::string> FailCallsEnvironment(const CallFailure& failure) {
  std::vector<std::string> entries = {"LD_PRELOAD=" + FailCallsLibrary(), "TARVO_FAIL_PATH=" + failure.folder};
  const char* asan = std::getenv("ASAN_OPTIONS");
  entries.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                    "verify_asan_link_order=0");
  if (failure.at > 0) {
    entries.push_back("TARVO_FAIL_AT=" + std::to_string(failure.at));
    entries.push_back("TARVO_FAIL_TIMES=" + std::to_string(failure.times));
    entries.push_back("TARVO_FAIL_ERRNO=" + failure.action);
  }
  if (!failure.onlyCall.empty()) entries.push_back("TARVO_FAIL_CALL=" + failure.onlyCall);
  if (!failure.always.empty()) entries.push_back("TARVO_FAIL_ALWAYS=" + failure.always);
  if (failure.noUnnamedFiles) entries.push_back("TARVO_FAIL_UNNAMED=1");
  if (failure.pid > 0) entries.push_back("TARVO_FAIL_PID=" + std::to_string(failure.pid));
  if (!failure.log.empty()) entries.push_back("TARVO_FAIL_LOG=" + failure.log);
  return entries;
}

inline ProcessResult RunTarvoFailing(const std::vector<std::string>& args, const CallFailure& failure,
                                     ProcessOptions options = {}) {
  const std::vector<std::string> preloaded = FailCallsEnvironment(failure);
  options.environment.insert(options.environment.end(), preloaded.begin(), preloaded.end());
  if (options.timeoutSeconds == 0) options.timeoutSeconds = 60;
  return RunTarvo(args, options);
}

// One counted call, as the library lists it.
struct CountedCall {
  long number = 0;
  std::string name;
  int fd = -1;           // the descriptor it was made on (a directory's for a relative path), -1 none
  std::string file;      // "device:inode" of that descriptor, "0:0" when none
  std::string path;
};

inline std::vector<CountedCall> ReadCountedCalls(const std::string& log) {
  std::vector<CountedCall> calls;
  std::istringstream lines(ReadFileBytes(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    CountedCall call;
    std::string fd, file, path;
    words >> call.number >> call.name >> fd >> file;
    std::getline(words, path);
    call.fd = std::stoi(fd.substr(3));
    call.file = file.substr(8);
    call.path = path.size() > 6 ? path.substr(6) : std::string();
    calls.push_back(call);
  }
  return calls;
}

}  // namespace tarvo::test
