// A JACK server of a test's own, where no other test's clients come and go. The test's step runs in a
// child process that starts the server, so that a crash or a hang there fails that test and nothing
// else. The server's verbose log tells what each client asked of it, in the order it asked.
#pragma once

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace jacktest {

inline pid_t Spawn(const std::vector<std::string>& args, const std::string& outputPath = "") {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Where a server of that name writes its verbose log, when started with one.
inline std::string ServerLogPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / (name + ".log")).string();
}

// A dummy-driver server at 48 kHz with cycles of periodFrames; with verbose, it logs every request to
// ServerLogPath(name).
inline pid_t StartServer(const std::string& name, bool verbose = false, int periodFrames = 256) {
  std::vector<std::string> args{
      "jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", std::to_string(periodFrames)};
  if (verbose)
    args.insert(args.begin() + 1, "-v");
  return Spawn(args, verbose ? ServerLogPath(name) : "");
}

inline bool WaitForServer(const std::string& name) {
  for (int i = 0; i < 100; ++i) {
    const pid_t lsp = Spawn({"sh", "-c", "jack_lsp -s '" + name + "' >/dev/null 2>&1"});
    int status = 0;
    if (lsp > 0 && waitpid(lsp, &status, 0) == lsp && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A step's server: started, its pid told to the parent through reportFd, and waited for; -1 when it does
// not answer.
inline pid_t StartReportedServer(const std::string& name, int reportFd, bool verbose = false,
                                 int periodFrames = 256) {
  const pid_t server = StartServer(name, verbose, periodFrames);
  (void)!write(reportFd, &server, sizeof server);
  return server >= 0 && WaitForServer(name) ? server : -1;
}

inline void StopServer(pid_t server) {
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}

// Runs run(serverName, reportFd) in a child process with JACK_DEFAULT_SERVER set to serverName and the
// program's MIDI on JACK. The step starts its server and writes its pid to reportFd (again after a
// restart), so that a server the step left behind is stopped here; the exit code names the failing step.
inline void ExpectChildPasses(const std::string& serverName, int (*run)(const std::string&, int)) {
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0); // the servers must not hold it open
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    setenv("VELMORA_MIDI_API", "jack", 1);
    jack_set_info_function([](const char*) {}); // a verbose server makes its clients verbose too
    const int code = run(serverName, report[1]);
    std::fflush(nullptr);
    _exit(code);
  }
  close(report[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  pid_t server = -1;
  for (pid_t p; read(report[0], &p, sizeof p) == sizeof p;)
    server = p;
  close(report[0]);
  if (server > 0 && kill(server, 0) == 0)
    StopServer(server);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}

// From a server's verbose log, each port that a client whose name starts with clientPrefix registered or
// unregistered while that client was in the server's cycles (between its activation and deactivation),
// as "<client> registered <port>" or "<client> unregistered port <index>".
inline std::vector<std::string> PortChangesWhileActive(const std::string& log,
                                                       const std::string& clientPrefix) {
  static const std::regex activate(R"(JackEngine::ClientActivate ref = (\d+) name = (\S+))");
  static const std::regex deactivate(R"(JackEngine::ClientDeactivate ref = (\d+))");
  static const std::regex closed(R"(JackEngine::ClientCloseAux ref = (\d+))");
  static const std::regex registered(R"(JackEngine::PortRegister ref = (\d+) name = ([^:]+):(.+?) type =)");
  static const std::regex unregistered(R"(JackEngine::PortUnRegister ref = (\d+) port_index = (\d+))");
  std::map<std::string, std::string> activeClients; // ref -> name
  std::vector<std::string> changes;
  const auto ours = [&](const std::string& name) { return name.rfind(clientPrefix, 0) == 0; };
  std::istringstream lines(log);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, m, activate))
      activeClients[m[1]] = m[2];
    else if (std::regex_search(line, m, deactivate) || std::regex_search(line, m, closed))
      activeClients.erase(m[1]);
    else if (std::regex_search(line, m, registered) && activeClients.count(m[1]) && ours(m[2]))
      changes.push_back(std::string(m[2]) + " registered " + std::string(m[3]));
    else if (std::regex_search(line, m, unregistered) && activeClients.count(m[1]) &&
             ours(activeClients[m[1]]))
      changes.push_back(activeClients[m[1]] + " unregistered port " + std::string(m[2]));
  }
  return changes;
}

inline std::string ReadServerLog(const std::string& name) {
  std::ifstream in(ServerLogPath(name));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace jacktest
