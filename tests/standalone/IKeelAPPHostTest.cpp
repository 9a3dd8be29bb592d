// Host object: start-up with fake devices, MIDI from an input reaching the processor, ordered shutdown.
#include "standalone/host/IKeelAPPHost.h"
#include "standalone/FakeDevices.h"
#include "standalone/preferences/PreferencesModel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "common/Logger.h"
#include "library/JackClient.h"
#include "tests/processor/SettingsTestSupport.h"

namespace {

using namespace vlm::testing;

class StubProcessor : public keel::IKeelAPP {
public:
  explicit StubProcessor(const keel::InstanceInfo& info) : IKeelAPP(info, Config()) {}
  static keel::PluginConfig Config() {
    keel::PluginConfig c;
    c.paramCount = 1;
    return c;
  }
  std::vector<int> notes;
  int resets = 0;
  bool active = false;
  void OnReset() override { ++resets; }
  void OnActivate(bool a) override { active = a; }
  void ProcessMidiMsg(const keel::MidiMsg& m) override { notes.push_back(m.data1); }
  void ProcessBlock(double**, double** outputs, int n) override {
    for (int i = 0; i < n; ++i)
      outputs[0][i] = outputs[1][i] = notes.empty() ? 0.0 : 0.5;
  }
};

// The program log lives in the temporary folder, and every test program rotates the log there when it opens
// its own: a private folder, set before the first log line, keeps the log this suite reads back its own.
const auto& kProcessFolders = settingstest::Folders();

class IKeelAPPHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vlm-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    world.inPorts = {"Keys"};
    world.outPorts = {"Synth"};
    options.settingsPath = (folder / "settings.ini").string();
    options.createProcessor = [this](const keel::InstanceInfo& info) {
      auto p = std::make_unique<StubProcessor>(info);
      processor = p.get();
      return p;
    };
    options.createAudioApi = [this](int) -> std::unique_ptr<vlm::IAudioApi> {
      auto api = std::make_unique<FakeAudioApi>();
      api->devices = {{"Speakers", 0, 2, false, true}};
      audio = api.get();
      return api;
    };
    options.createMidiBackend = [this] { return std::make_unique<FakeMidiBackend>(world); };
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
  FakeMidiWorld world;
  vlm::AppHostOptions options;
  StubProcessor* processor = nullptr;
  FakeAudioApi* audio = nullptr;
};

TEST_F(IKeelAPPHostTest, StartsDevicesFromSettingsAndNotesFromAnInputReachTheProcessor) {
  auto host = std::make_unique<vlm::IKeelAPPHost>(options);
  host->Settings().midiInput = "Keys";
  host->InitHost();
  EXPECT_STREQ(processor->GetHostName(), "standalone");
  EXPECT_TRUE(processor->active);
  EXPECT_EQ(world.openInputs.count("Keys"), 1u) << "no settings file yet: the setting in memory is used";
  ASSERT_TRUE(host->StartAudioFromSettings());
  EXPECT_EQ(processor->GetBlockSize(), 64);
  EXPECT_GE(processor->resets, 1);

  std::vector<uint8_t> note = {0x90, 60, 100};
  vlm::MidiDevices::HostMidiInputCallback(0, note, &host->Midi());
  std::vector<double> buffer(2 * 256);
  audio->callback(buffer.data(), nullptr, 256, audio->user);
  audio->callback(buffer.data(), nullptr, 256, audio->user);
  EXPECT_EQ(processor->notes, (std::vector<int>{60}));
  EXPECT_EQ(buffer[100], 0.5);
  host.reset(); // stream stopped (bounded wait), ports closed, processor deleted last
  EXPECT_TRUE(world.openInputs.empty());
}

// A socket that listens where a JACK server of that name listens, as long as it lives.
class ListeningLikeAJackServer {
public:
  explicit ListeningLikeAJackServer(const std::string& serverName)
      : mPath("/dev/shm/jack_" + serverName + "_" + std::to_string(geteuid()) + "_0") {
    mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", mPath.c_str());
    ::unlink(mPath.c_str());
    mListening =
        bind(mFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(mFd, 4) == 0;
  }
  ~ListeningLikeAJackServer() {
    ::close(mFd);
    ::unlink(mPath.c_str());
  }
  bool Listening() const { return mListening; }

private:
  std::string mPath;
  int mFd = -1;
  bool mListening = false;
};

// The stream plays on another driver while the MIDI ports live on a JACK server. When any client hears
// that server go, the ports are let go (unclosed, as libjack wants) and nothing is opened while no server
// answers; once one answers, the ports of the settings open again, also one whose program comes back to
// the server later.
TEST_F(IKeelAPPHostTest, MidiPortsOnAJackServerThatWentAwayOpenAgainOnceAServerAnswers) {
  const std::string serverName = "vlm-host-midi-" + std::to_string(getpid());
  const char* before = std::getenv("JACK_DEFAULT_SERVER");
  const std::string saved = before ? before : "";
  setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
  world.usesJack = true;
  auto host = std::make_unique<vlm::IKeelAPPHost>(options);
  host->Settings().driverType = vlm::kDriverAlsa;
  host->Settings().midiInput = "Keys";
  host->InitHost();
  ASSERT_EQ(world.openInputs["Keys"], 1);
  vlm::NoteJackServerGone(vlm::JackServerGeneration());
  host->WatchDevices();
  host->WatchDevices();
  EXPECT_FALSE(host->Midi().HasInputClient()) << "let go while no server answers";
  EXPECT_EQ(world.inputClients, 2) << "let go unclosed: the input's client and the listing one";
  {
    ListeningLikeAJackServer server(serverName);
    ASSERT_TRUE(server.Listening());
    world.inPorts.clear(); // the keyboard's program comes back to the server after this one
    host->WatchDevices();
    EXPECT_TRUE(host->Midi().HasInputClient());
    EXPECT_EQ(world.openInputs["Keys"], 1) << "only the one let go";
    world.inPorts = {"Keys"};
    host->WatchDevices();
  }
  EXPECT_EQ(world.openInputs["Keys"], 2) << "opened again, once there, beside the one let go";
  EXPECT_EQ(host->Settings().midiInput, "Keys");
  host.reset();
  if (before)
    setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
}

TEST_F(IKeelAPPHostTest, NoIOOpensNothing) {
  vlm::IKeelAPPHost host(options);
  host.SetScreenshotPath("/tmp/shot.png");
  EXPECT_TRUE(host.NoIO());
  host.InitHost();
  EXPECT_TRUE(host.StartAudioFromSettings());
  EXPECT_EQ(audio, nullptr);
  EXPECT_FALSE(host.Midi().HasInputClient());
  EXPECT_TRUE(std::filesystem::exists(folder / "settings.ini"));
}

// A settings.ini that was refused at start (here a FIFO, which would block the read for ever) is left as
// it is by the writes the program makes on its own; a save from Preferences replaces it.
TEST_F(IKeelAPPHostTest, ARefusedSettingsFileIsReplacedOnlyByASaveFromPreferences) {
  ASSERT_EQ(::mkfifo(options.settingsPath.c_str(), 0644), 0);
  GetLogger().Log("refused settings test"); // opens the log, so that its path is known
  const std::string logPath = GetLogger().LogFilePath();
  const std::string logBefore = settingstest::ReadText(logPath);
  vlm::IKeelAPPHost host(options);
  host.SetNoIO(true);
  host.InitHost();
  EXPECT_EQ(host.Settings(), vlm::AudioMidiSettings{});
  const std::string logged = settingstest::ReadText(logPath).substr(logBefore.size());
  EXPECT_NE(std::string::npos, logged.find("settings.ini is not a regular file: " + options.settingsPath))
      << logged;
  host.Settings().sampleRate = 96000;
  host.WriteSettingsFile(); // as after a device fallback
  EXPECT_TRUE(std::filesystem::is_fifo(options.settingsPath));

  vlm::HostPreferencesServices(host).writeSettings();
  ASSERT_TRUE(std::filesystem::is_regular_file(options.settingsPath));
  EXPECT_NE(std::string::npos, settingstest::ReadText(options.settingsPath).find("sr=96000\n"));
}

// A settings folder that refuses writes: read-only, or on a file system that is full. Root ignores a
// folder's permissions, so as root both are small tmpfs mounts; without a mount only the permissions case
// can be made.
class UnwritableSettingsFolder {
public:
  enum Kind { kReadOnly, kFull };
  UnwritableSettingsFolder(const std::filesystem::path& dir, Kind kind) : mDir(dir) {
    std::filesystem::create_directories(dir);
    const bool root = ::geteuid() == 0;
    if (root) {
      if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=2m") != 0)
        return;
      mMounted = true;
    } else if (kind == kFull) {
      return;
    }
    std::ofstream(dir / "settings.ini") << "[audio]\nsr=48000\n";
    if (kind == kFull) {
      const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      const std::string block(4096, 'x');
      while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
      }
      if (fd >= 0)
        ::close(fd);
    } else if (root) {
      if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return;
    } else {
      ::chmod(dir.c_str(), 0555);
    }
    mReady = true;
  }
  ~UnwritableSettingsFolder() {
    if (mMounted)
      ::umount2(mDir.c_str(), MNT_DETACH);
    ::chmod(mDir.c_str(), 0755);
  }
  bool Ready() const { return mReady; }

private:
  std::filesystem::path mDir;
  bool mMounted = false;
  bool mReady = false;
};

TEST_F(IKeelAPPHostTest, SettingsThatCannotBeSavedAreLoggedToldOnceAndKeptForTheRun) {
  struct Case {
    const char* what;
    UnwritableSettingsFolder::Kind kind;
    const char* reason;
  };
  const Case cases[] = {{"read-only folder", UnwritableSettingsFolder::kReadOnly, ""},
                        {"full file system", UnwritableSettingsFolder::kFull, "No space left on device"}};
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path dir = folder / (c.kind == UnwritableSettingsFolder::kFull ? "full" : "ro");
    UnwritableSettingsFolder unwritable(dir, c.kind);
    if (!unwritable.Ready())
      continue;
    ++made;
    std::vector<std::string> shown;
    options.showError = [&shown](const char* text, const char* caption) {
      shown.push_back(std::string(caption) + ": " + text);
    };
    options.settingsPath = (dir / "settings.ini").string();
    GetLogger().Log("settings test: %s", c.what); // opens the log, so that its path is known
    const std::string logPath = GetLogger().LogFilePath();
    const std::string logBefore = settingstest::ReadText(logPath);
    {
      vlm::IKeelAPPHost host(options);
      host.SetNoIO(true);
      host.InitHost();
      EXPECT_EQ(48000, host.Settings().sampleRate);
      // The user picks 96000 Hz: it is not saved, and not told a second time, but it holds for this run.
      host.Settings().sampleRate = 96000;
      host.WriteSettingsFile();
      EXPECT_EQ(96000, host.Settings().sampleRate);
      EXPECT_EQ(1u, shown.size());
      const std::string message = shown.empty() ? std::string() : shown[0];
      EXPECT_NE(std::string::npos, message.find(options.settingsPath)) << message;
      EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
    }
    const std::string logged = settingstest::ReadText(logPath).substr(logBefore.size());
    EXPECT_NE(std::string::npos, logged.find("Failed to write " + options.settingsPath)) << logged;
    EXPECT_NE(std::string::npos, logged.find(c.reason)) << logged;
    EXPECT_EQ("[audio]\nsr=48000\n", settingstest::ReadText(options.settingsPath));
  }
  if (made < 2)
    GTEST_SKIP() << "only " << made << " of the two unwritable folders could be made (a mount needs root)";
}

// A settings.ini edited by hand (or by a stray tool) with values no device takes: the audio starts with
// usable ones instead (a rate the device lists, the first-start values), and the file is stored back with
// them, not with the odd values wrapped.
TEST_F(IKeelAPPHostTest, OddValuesInSettingsStartAudioWithUsableOnesAndAreStoredBackSo) {
  struct Case {
    const char* lines; // under [audio], after the device: every key left out reads as its usable default
    const char* stored;
  };
  const Case cases[] = {{"sr=0\n", "sr=44100\n"},
                        {"sr=-48000\n", "sr=44100\n"},
                        {"sr=fast\n", "sr=44100\n"},
                        {"sr=99999999999\n", "sr=44100\n"},
                        {"sr=12345\n", "sr=44100\n"}, // the device's nearest rate
                        {"sr=96000\n", "sr=48000\n"},
                        {"buffer=0\n", "buffer=512\n"},
                        {"buffer=-256\n", "buffer=512\n"},
                        {"buffer=4000000000\n", "buffer=512\n"},
                        {"driver=7\n", "driver=0\n"},
                        {"driver=-1\n", "driver=0\n"},
                        {"in1=0\nin2=-1\n", "in1=1\nin2=2\n"},
                        {"out1=-5\nout2=0\n", "out1=1\nout2=2\n"},
                        {"[midi]\ninchan=99\noutchan=-3\n", "inchan=0\noutchan=0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::ofstream(options.settingsPath, std::ios::trunc) << "[audio]\noutdev=Speakers\n" << c.lines;
    std::vector<int> drivers;
    options.createAudioApi = [&](int driver) -> std::unique_ptr<vlm::IAudioApi> {
      drivers.push_back(driver);
      if (driver < vlm::kDriverAlsa || driver > vlm::kDriverPulse)
        return nullptr; // as the real one: no such driver
      auto api = std::make_unique<FakeAudioApi>();
      api->devices = {{"Speakers", 0, 2, false, true}};
      api->onlyListedRates = true;
      audio = api.get();
      return api;
    };
    audio = nullptr;
    vlm::IKeelAPPHost host(options);
    host.InitHost();
    EXPECT_TRUE(host.StartAudioFromSettings());
    EXPECT_EQ(drivers, std::vector<int>{vlm::kDriverAlsa});
    const std::string stored = settingstest::ReadText(options.settingsPath);
    EXPECT_NE(stored.find(c.stored), std::string::npos) << stored;
    if (!audio || !audio->open)
      continue;
    EXPECT_TRUE(audio->lastRate == 44100 || audio->lastRate == 48000) << audio->lastRate;
    EXPECT_GE(audio->lastBufferFrames, 1u);
    EXPECT_LE(audio->lastBufferFrames, 8192u);
    EXPECT_EQ(processor->GetSampleRate(), double(audio->lastRate));
  }
}

} // namespace
