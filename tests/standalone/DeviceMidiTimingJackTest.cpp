// Device MIDI keeps its place in time: the program's host object, with the real processor, plays on a
// JACK server of its own whose cycles are 1024 frames long. A note whose on and off come within one of
// those cycles (a sequencer's short gate) is heard, and then ends; a note after a flood of other messages
// in its cycle sounds; and every note sounds exactly one cycle after its note-on, also after cycles the
// server dropped while other processes keep the cores busy. A cycle the server drops while a check's
// events are delivered may lose them, so a try that met one is made again.
#include "processor/Velmora.h"
#include "standalone/host/IKeelAPPHost.h"

#include "JackCyclePeaks.h"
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr int kCycleFrames = 1024;
constexpr float kSounding = jacktest::CyclePeaks::kSounding;
constexpr float kSilent = jacktest::CyclePeaks::kSilent;
// A note's first sample: far below what it swells to, and above what is left of the note before it once
// that has died away (kQuiet, a second or two after its release).
constexpr float kOnset = 1e-5f;
constexpr float kQuiet = 1e-7f;

// A JACK client that hears one audio port, keeping each cycle's loudest sample and where in the server's
// frames the cycle's first sounding sample came.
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
    mPeaks.SetClient(mClient);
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
  uint64_t Cycles() const { return mPeaks.Cycles(); }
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
  // The server's frame of the first sounding sample in the cycles that began at frame `from` or later.
  std::optional<jack_nframes_t> OnsetSince(jack_nframes_t from) const {
    const uint64_t now = Cycles();
    for (uint64_t c = now > kKeptCycles ? now - kKeptCycles : 0; c < now; ++c) {
      const jack_nframes_t start = mStarts[c % kKeptCycles].load();
      const int32_t first = mFirstSounding[c % kKeptCycles].load();
      if (int32_t(start - from) >= 0 && first >= 0)
        return start + jack_nframes_t(first);
    }
    return std::nullopt;
  }
  // The loudest sample of the cycles from the given one on.
  float PeakSince(uint64_t cycle) const { return mPeaks.PeakSince(cycle); }

private:
  static constexpr uint64_t kKeptCycles = jacktest::CyclePeaks::kKept;
  static int Process(jack_nframes_t n, void* self) {
    auto* ear = static_cast<Ear*>(self);
    const float* in = static_cast<const float*>(jack_port_get_buffer(ear->mIn, n));
    float peak = 0;
    int32_t first = -1;
    for (jack_nframes_t i = 0; i < n; ++i) {
      peak = std::max(peak, std::fabs(in[i]));
      if (first < 0 && peak >= kOnset)
        first = int32_t(i);
    }
    const uint64_t cycle = ear->mPeaks.Cycles();
    ear->mStarts[cycle % kKeptCycles].store(jack_last_frame_time(ear->mClient));
    ear->mFirstSounding[cycle % kKeptCycles].store(first);
    ear->mPeaks.Add(peak);
    return 0;
  }

  jack_client_t* mClient = nullptr;
  jack_port_t* mIn = nullptr;
  jacktest::CyclePeaks mPeaks; // the cycles counted there
  std::array<std::atomic<jack_nframes_t>, kKeptCycles> mStarts{};
  std::array<std::atomic<int32_t>, kKeptCycles> mFirstSounding{};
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

// Silence (below that level) within a second or so of the server's time (or within that many cycles).
bool SilentSoon(const Ear& ear, float level = kSilent, int cycles = 50) {
  for (int attempt = 0; attempt < cycles / 5; ++attempt) {
    const uint64_t start = ear.Cycles();
    if (!ear.WaitCycles(5))
      return false;
    if (ear.PeakSince(start) < level)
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

// The host object as the program makes it, on the server's audio and MIDI, with the keys as its input and
// the ear on its first output.
class ProgramOnServer {
public:
  explicit ProgramOnServer(const fs::path& folder) : mKeys("vlmkeys", "keys", "synth") {
    mOptions.settingsPath = (folder / "settings.ini").string();
    mOptions.createProcessor = [](const keel::InstanceInfo& info) {
      return std::unique_ptr<keel::IKeelAPP>(CreatePluginInstance(info));
    };
  }
  // 0 when it plays; else the failing step.
  int Start() {
    if (!mEar.Open())
      return 3;
    if (!mKeys.Active())
      return 4;
    std::ofstream(mOptions.settingsPath)
        << "[audio]\ndriver=1\nindev=system\noutdev=system\nsr=48000\nbuffer=" << kCycleFrames
        << "\n[midi]\nindev=" << mKeys.Output() << "\noutdev=off\n";
    mHost = std::make_unique<vlm::IKeelAPPHost>(mOptions);
    mHost->InitHost();
    if (mHost->Midi().MergedInputs().size() != 1 || !mHost->StartAudioFromSettings())
      return 5;
    const std::vector<std::string> outputs = jacktest::ProgramOutputPorts(mEar.Client());
    if (outputs.empty() || !mEar.Hear(outputs.front()))
      return 6;
    return 0;
  }
  Ear& Hearing() { return mEar; }
  jacktest::MidiPeer& Keys() { return mKeys; }

private:
  Ear mEar;
  jacktest::MidiPeer mKeys;
  vlm::AppHostOptions mOptions;
  std::unique_ptr<vlm::IKeelAPPHost> mHost; // leaves the server before the keys and the ear
};

const Bytes kOn{0x90, 60, 100}, kOff{0x80, 60, 0};

int PlayShortNote(ProgramOnServer& program) {
  Ear& ear = program.Hearing();
  jacktest::MidiPeer& keys = program.Keys();
  // A note held over several cycles is heard: the way from the keys to the ear works.
  float held = 0;
  const int heldStep = WithoutDroppedCycles(ear, keys, [&] {
    const Heard onHeard = PlayInOneCycle(ear, keys, {{0, kOn}}, 6);
    const Heard offHeard = PlayInOneCycle(ear, keys, {{0, kOff}}, 2);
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
    const Heard shortNote = PlayInOneCycle(ear, keys, {{0, kOn}, {900, kOff}}, 6);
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

// A note after that many pitch-bend messages (at the centre, so the pitch stays) in its cycle.
int PlayNotesAfterFloods(ProgramOnServer& program) {
  Ear& ear = program.Hearing();
  jacktest::MidiPeer& keys = program.Keys();
  int failures = 0;
  for (const uint32_t bends : {31u, 32u, 33u, 40u, 64u, 200u}) {
    const int step = WithoutDroppedCycles(ear, keys, [&] {
      std::vector<jacktest::MidiPeer::TimedEvent> events;
      for (uint32_t i = 0; i < bends; ++i)
        events.push_back({i, {0xE0, 0x00, 0x40}});
      events.push_back({bends, kOn});
      const Heard note = PlayInOneCycle(ear, keys, events, 6);
      keys.SendInOneCycle({{0, kOff}});
      if (note.dropped)
        return kDropped;
      if (!SilentSoon(ear))
        return 12;
      return note.peak >= kSounding ? 0 : 11;
    });
    std::fprintf(stderr, "a note after %u bends in its cycle: %s\n", bends, step == 0 ? "sounds" : "silent");
    if (step != 0)
      ++failures;
  }
  if (keys.Unwritten() != 0)
    return 13;
  return failures == 0 ? 0 : 11;
}

// A client that, when asked, takes far longer than a cycle over one of its cycles: the server drops the
// cycles it overruns, as on a machine that cannot keep up.
class Staller {
public:
  ~Staller() {
    if (mClient) {
      jack_deactivate(mClient);
      jack_client_close(mClient);
    }
  }
  bool Open() {
    mClient = jack_client_open("vlmstall", JackNoStartServer, nullptr);
    if (!mClient)
      return false;
    jack_set_process_callback(
        mClient,
        [](jack_nframes_t, void* self) {
          if (const int ms = static_cast<Staller*>(self)->mStallMs.exchange(0))
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          return 0;
        },
        this);
    return jack_activate(mClient) == 0;
  }
  void StallOnce(int ms) { mStallMs.store(ms); }

private:
  jack_client_t* mClient = nullptr;
  std::atomic<int> mStallMs{0};
};

// Threads that keep every core busy while they live.
class BusyCores {
public:
  BusyCores() {
    for (unsigned i = 0, n = std::max(2u, std::thread::hardware_concurrency()); i < n; ++i)
      mThreads.emplace_back([this] {
        volatile uint64_t spin = 0;
        while (!mStop.load(std::memory_order_relaxed))
          spin = spin + 1;
      });
  }
  ~BusyCores() {
    mStop.store(true);
    for (std::thread& t : mThreads)
      t.join();
  }

private:
  std::atomic<bool> mStop{false};
  std::vector<std::thread> mThreads;
};

// 24 notes at frames spread over their cycles, each after a stall that made the server drop cycles, with
// the cores busy: each must start one cycle after its note-on, to the processing block.
int PlayNotesThroughDroppedCycles(ProgramOnServer& program) {
  constexpr int kNotes = 24;
  constexpr int32_t kOneCycle = kCycleFrames, kWithin = 64;
  Ear& ear = program.Hearing();
  jacktest::MidiPeer& keys = program.Keys();
  Staller staller;
  if (!staller.Open())
    return 14;
  BusyCores busy;
  int misplaced = 0;
  uint64_t stalls = 0;
  for (int note = 0; note < kNotes; ++note) {
    const uint32_t frame = uint32_t(note * 379 + 17) % kCycleFrames;
    int32_t latency = 0;
    const int step = WithoutDroppedCycles(ear, keys, [&] {
      if (!SilentSoon(ear, kQuiet, 200))
        return 16; // the note before has died away
      const uint64_t xrunsBefore = ear.Xruns();
      staller.StallOnce(60);
      for (int i = 0; i < 300 && ear.Xruns() == xrunsBefore; ++i)
        std::this_thread::sleep_for(10ms);
      stalls += ear.Xruns() != xrunsBefore;
      ear.WaitCycles(4);
      const uint64_t xruns = ear.Xruns(), sent = keys.SendingCycles();
      keys.SendInOneCycle({{frame, kOn}});
      ear.WaitCycles(6);
      const bool dropped = ear.Xruns() != xruns || keys.SendingCycles() == sent;
      const jack_nframes_t noteOn = keys.SentCycleFrame() + frame;
      const std::optional<jack_nframes_t> onset = ear.OnsetSince(keys.SentCycleFrame());
      keys.SendInOneCycle({{0, kOff}});
      if (dropped)
        return kDropped;
      if (!onset)
        return 15;
      latency = int32_t(*onset - noteOn);
      return 0;
    });
    if (step != 0)
      return step;
    const bool placed = std::abs(latency - kOneCycle) <= kWithin;
    std::fprintf(stderr, "note %d at frame %u: onset %d frames (%.1f ms) after its note-on%s\n", note, frame,
                 latency, latency / 48.0, placed ? "" : "  <- misplaced");
    misplaced += placed ? 0 : 1;
  }
  if (!SilentSoon(ear, kQuiet, 200))
    return 19; // the last note has died away too
  std::fprintf(stderr, "%d of %d notes misplaced; %llu of the stalls made the server drop cycles\n",
               misplaced, kNotes, static_cast<unsigned long long>(stalls));
  if (stalls == 0)
    return 17; // nothing was dropped: the check did not check
  return misplaced == 0 ? 0 : 18;
}

template <int (*Play)(ProgramOnServer&)> int RunOnServer(const std::string& serverName, int reportFd) {
  const pid_t server = jacktest::StartReportedServer(serverName, reportFd, false, kCycleFrames);
  if (server < 0)
    return 2;
  const fs::path folder = fs::temp_directory_path() / (serverName + "-host");
  fs::create_directories(folder);
  int code = 0;
  {
    ProgramOnServer program(folder);
    code = program.Start();
    if (code == 0)
      code = Play(program);
  }
  fs::remove_all(folder);
  jacktest::StopServer(server);
  return code;
}

TEST(DeviceMidiTimingJack, ANoteWhoseOnAndOffComeWithinOneCycleIsHeardAndEnds) {
  jacktest::ExpectChildPasses("vlm-short-note-" + std::to_string(getpid()), &RunOnServer<PlayShortNote>);
}

TEST(DeviceMidiTimingJack, ANoteAfterAFloodOfMessagesInItsCycleSounds) {
  jacktest::ExpectChildPasses("vlm-flood-note-" + std::to_string(getpid()),
                              &RunOnServer<PlayNotesAfterFloods>);
}

TEST(DeviceMidiTimingJack, NotesSoundOneCycleAfterTheirNoteOnThroughDroppedCyclesAndBusyCores) {
  jacktest::ExpectChildPasses("vlm-locked-notes-" + std::to_string(getpid()),
                              &RunOnServer<PlayNotesThroughDroppedCycles>);
}

} // namespace
