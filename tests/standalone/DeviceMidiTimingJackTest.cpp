// Device MIDI keeps its place in time: the program's host object, with the real processor, plays on a
// JACK server of its own whose cycles are 1024 frames long, and a note whose on and off come within one
// of those cycles (a sequencer's short gate) is heard, and then ends. A cycle the server itself drops
// (an xrun on a busy machine) may lose the events written in it, so a try that met one is made again.
#include "processor/Velmora.h"
#include "standalone/host/IKeelAPPHost.h"

#include "JackMidiPeer.h"
#include "JackPrivateServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr int kCycleFrames = 1024;
constexpr float kSounding = 1e-3f;
constexpr float kSilent = 1e-4f; // -80 dBFS

// A JACK client that hears one audio port, keeping each cycle's loudest sample.
class Ear {
public:
  ~Ear() {
    if (mClient) {
      jack_deactivate(mClient);
      jack_client_close(mClient);
    }
  }
  bool Open() {
    mClient = jack_client_open("vlmear", JackNoStartServer, nullptr);
    if (!mClient)
      return false;
    mIn = jack_port_register(mClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(mClient, &Ear::Process, this);
    jack_set_xrun_callback(
        mClient,
        [](void* self) {
          ++static_cast<Ear*>(self)->mXruns;
          return 0;
        },
        this);
    return mIn && jack_activate(mClient) == 0;
  }
  bool Hear(const std::string& port) { return jack_connect(mClient, port.c_str(), jack_port_name(mIn)) == 0; }
  jack_client_t* Client() const { return mClient; }
  uint64_t Cycles() const { return mCycles.load(); }
  // The cycles the server has reported not finished in time, by any of its clients.
  uint64_t Xruns() const { return mXruns.load(); }
  // Waits for count more of the server's cycles (a busy machine may run them late); false when they do
  // not come at all.
  bool WaitCycles(uint64_t count) const {
    const uint64_t due = Cycles() + count;
    for (int i = 0; i < 3000 && Cycles() < due; ++i)
      std::this_thread::sleep_for(10ms);
    return Cycles() >= due;
  }
  // The loudest sample of the cycles from the given one on.
  float PeakSince(uint64_t cycle) const {
    const uint64_t now = Cycles();
    float peak = 0;
    for (uint64_t c = std::max(cycle, now > kKeptCycles ? now - kKeptCycles : 0); c < now; ++c)
      peak = std::max(peak, mPeaks[c % kKeptCycles].load());
    return peak;
  }

private:
  static constexpr uint64_t kKeptCycles = 1024;
  static int Process(jack_nframes_t n, void* self) {
    auto* ear = static_cast<Ear*>(self);
    const float* in = static_cast<const float*>(jack_port_get_buffer(ear->mIn, n));
    float peak = 0;
    for (jack_nframes_t i = 0; i < n; ++i)
      peak = std::max(peak, std::fabs(in[i]));
    const uint64_t cycle = ear->mCycles.load();
    ear->mPeaks[cycle % kKeptCycles].store(peak);
    ear->mCycles.store(cycle + 1);
    return 0;
  }

  jack_client_t* mClient = nullptr;
  jack_port_t* mIn = nullptr;
  std::array<std::atomic<float>, kKeptCycles> mPeaks{};
  std::atomic<uint64_t> mCycles{0};
  std::atomic<uint64_t> mXruns{0};
};

// What the ear heard of events played in the next cycle, over that many cycles from now; dropped when
// the server dropped a cycle meanwhile, which may have lost the events.
struct Heard {
  float peak = 0;
  bool dropped = false;
};
Heard PlayInOneCycle(const Ear& ear, jacktest::MidiPeer& keys,
                     const std::vector<jacktest::MidiPeer::TimedEvent>& events, uint64_t cycles) {
  const uint64_t start = ear.Cycles(), xruns = ear.Xruns();
  keys.SendInOneCycle(events);
  ear.WaitCycles(cycles);
  return {ear.PeakSince(start), ear.Xruns() != xruns};
}

// Silence within a second or so of the server's time.
bool SilentSoon(const Ear& ear) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const uint64_t start = ear.Cycles();
    if (!ear.WaitCycles(5))
      return false;
    if (ear.PeakSince(start) < kSilent)
      return true;
  }
  return false;
}

// A check's failing step (0 when it holds), tried again while the server drops a cycle as the check's
// events are delivered (kDropped); the note such a try may have left sounding is ended first.
constexpr int kDropped = -1;
template <typename Check> int WithoutDroppedCycles(const Ear& ear, jacktest::MidiPeer& keys, Check check) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int step = check();
    if (step != kDropped)
      return step;
    std::fprintf(stderr, "the server dropped a cycle; trying again\n");
    keys.SendInOneCycle({{0, {0xB0, 123, 0}}});
    SilentSoon(ear);
  }
  return 10;
}

// The host object as the program makes it, on the server's audio and MIDI, with the keys as its input.
int PlayShortNote(const fs::path& folder) {
  Ear ear;
  if (!ear.Open())
    return 3;
  jacktest::MidiPeer keys("vlmkeys", "keys", "synth");
  if (!keys.Active())
    return 4;
  vlm::AppHostOptions options;
  options.settingsPath = (folder / "settings.ini").string();
  std::ofstream(options.settingsPath)
      << "[audio]\ndriver=1\nindev=system\noutdev=system\nsr=48000\nbuffer=" << kCycleFrames
      << "\n[midi]\nindev=" << keys.Output() << "\noutdev=off\n";
  options.createProcessor = [](const keel::InstanceInfo& info) {
    return std::unique_ptr<keel::IKeelAPP>(CreatePluginInstance(info));
  };
  vlm::IKeelAPPHost host(options);
  host.InitHost();
  if (host.Midi().MergedInputs().size() != 1 || !host.StartAudioFromSettings())
    return 5;
  const std::vector<std::string> outputs = jacktest::ProgramOutputPorts(ear.Client());
  if (outputs.empty() || !ear.Hear(outputs.front()))
    return 6;

  const Bytes on{0x90, 60, 100}, off{0x80, 60, 0};
  // A note held over several cycles is heard: the way from the keys to the ear works.
  float held = 0;
  const int heldStep = WithoutDroppedCycles(ear, keys, [&] {
    const Heard onHeard = PlayInOneCycle(ear, keys, {{0, on}}, 6);
    const Heard offHeard = PlayInOneCycle(ear, keys, {{0, off}}, 2);
    if (onHeard.dropped || offHeard.dropped)
      return kDropped;
    held = std::max(onHeard.peak, offHeard.peak);
    if (held < kSounding || !SilentSoon(ear)) {
      std::fprintf(stderr, "a held note peaks at %g\n", held);
      return 7;
    }
    return 0;
  });
  if (heldStep != 0)
    return heldStep;
  // On at the cycle's first frame, off 900 frames (19 ms) later in the same cycle.
  return WithoutDroppedCycles(ear, keys, [&] {
    const Heard shortNote = PlayInOneCycle(ear, keys, {{0, on}, {900, off}}, 6);
    if (shortNote.dropped)
      return kDropped;
    if (shortNote.peak < kSounding) {
      std::fprintf(stderr, "a note shorter than the cycle peaks at %g (a held one at %g)\n", shortNote.peak,
                   held);
      return 8;
    }
    if (!SilentSoon(ear))
      return 9; // the note's release came too
    return 0;
  });
}

int RunShortNote(const std::string& serverName, int reportFd) {
  const pid_t server = jacktest::StartReportedServer(serverName, reportFd, false, kCycleFrames);
  if (server < 0)
    return 2;
  const fs::path folder = fs::temp_directory_path() / (serverName + "-host");
  fs::create_directories(folder);
  const int code = PlayShortNote(folder);
  fs::remove_all(folder);
  jacktest::StopServer(server);
  return code;
}

TEST(DeviceMidiTimingJack, ANoteWhoseOnAndOffComeWithinOneCycleIsHeardAndEnds) {
  jacktest::ExpectChildPasses("vlm-short-note-" + std::to_string(getpid()), &RunShortNote);
}

} // namespace
