// The host object as the program makes it, on a JACK server of the test's own: a stream that Preferences
// opens again keeps the connections the user made to its outputs (here a recorder's input), beside
// those to the device it plays on.
#include "processor/Velmora.h"
#include "standalone/host/IKeelAPPHost.h"
#include "standalone/preferences/PreferencesModel.h"

#include "JackAudioRecorder.h"
#include "JackPrivateServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A case pairs a name used in failure messages with a Preferences action that makes the host open
// its audio stream again.
struct RestartCase {
  const char* what;
  std::function<void(vlm::PreferencesModel&)> restart;
};

const std::vector<RestartCase>& RestartCases() {
  static const std::vector<RestartCase> cases = {
      {"Apply opens the stream again", [](vlm::PreferencesModel& model) { model.Apply(); }},
      {"Cancel after another driver was chosen",
       [](vlm::PreferencesModel& model) {
         // Switching to ALSA closes the JACK stream, so Cancel has to reopen it on JACK with the
         // earlier settings.
         model.SelectCombo(keel::PrefsCombo::kDriver, vlm::kDriverAlsa); // closes the JACK stream
         model.Cancel();
       }},
  };
  return cases;
}

bool RecorderHearsTheProgram(const jacktest::AudioRecorder& recorder) {
  // The check is a prefix test: rfind starting at position 0 matches only ports whose names begin
  // with the program's stream name.
  for (const std::string& port : recorder.Connections())
    if (port.rfind(vlm::kAudioStreamName, 0) == 0)
      return true;
  return false;
}

// Returns 0 when every case keeps the connection. Otherwise it returns the failing step, where 10
// plus the case index identifies which restart lost it.
int RestartWithARecorder(const fs::path& folder, const std::string& serverName) {
  jacktest::AudioRecorder recorder("vlmrec", serverName);
  if (!recorder.Active())
    return 3;
  vlm::AppHostOptions options;
  options.settingsPath = (folder / "settings.ini").string();
  // The settings file is written before the host is made, so InitHost reads these audio settings
  // with MIDI switched off.
  std::ofstream(options.settingsPath) << "[audio]\ndriver=1\nindev=system\noutdev=system\nsr=48000\nbuffer="
                                         "256\n[midi]\nindev=off\noutdev=off\n";
  options.createProcessor = [](const keel::InstanceInfo& info) {
    return std::unique_ptr<keel::IKeelAPP>(CreatePluginInstance(info));
  };
  vlm::IKeelAPPHost host(options);
  host.InitHost();
  if (!host.StartAudioFromSettings())
    return 4;
  for (size_t i = 0; i < RestartCases().size(); ++i) {
    const RestartCase& c = RestartCases()[i];
    // Before each restart the recorder is connected to the program's outputs, and the test
    // confirms it hears them.
    if (!recorder.ConnectNewProgramOutput({}) || !RecorderHearsTheProgram(recorder))
      return 5;
    vlm::PreferencesModel model(vlm::HostPreferencesServices(host));
    c.restart(model);
    if (!host.Audio().IsStreamRunning()) {
      std::fprintf(stderr, "%s: no stream\n", c.what);
      return 6;
    }
    if (!RecorderHearsTheProgram(recorder)) {
      std::fprintf(stderr, "%s: the recorder is connected to %zu ports, none the program's\n", c.what,
                   recorder.Connections().size());
      return 10 + int(i);
    }
  }
  return 0;
}

int RunRestarts(const std::string& serverName, int reportFd) {
  const pid_t server = jacktest::StartReportedServer(serverName, reportFd);
  if (server < 0)
    return 2;
  const fs::path folder = fs::temp_directory_path() / (serverName + "-host");
  fs::create_directories(folder);
  // The temporary folder and the server are removed whatever code the run returns.
  const int code = RestartWithARecorder(folder, serverName);
  fs::remove_all(folder);
  jacktest::StopServer(server);
  return code;
}

TEST(AudioStreamRestartJack, PreferencesRestartsKeepTheUsersConnectionsOfTheOutputs) {
  // The process id in the server name gives each run a server name of its own.
  jacktest::ExpectChildPasses("vlm-restart-" + std::to_string(getpid()), &RunRestarts);
}

} // namespace
