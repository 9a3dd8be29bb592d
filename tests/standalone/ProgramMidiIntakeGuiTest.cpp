// MIDI intake of the real program from another JACK client: an unfinished system-exclusive message
// leaves it listening, a long dense flood leaves nothing sounding once its notes are released, and a
// note whose on and off come within one long JACK cycle is heard.
#include "JackCyclePeaks.h"
#include "JackMidiPeer.h"
#include "JackPrivateServer.h"
#include "ProgramProcess.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::ProgramProcess;
using programtest::Slurp;

using Bytes = std::vector<uint8_t>;
using TimedEvent = jacktest::MidiPeer::TimedEvent;

// Plays into the program (one MIDI output), hears its left output, and on demand plays a flood of
// notes from its own process callback.
class KeysProbe {
public:
  ~KeysProbe() { Close(); }
  // Leaves the server (before it stops).
  void Close() {
    if (mClient) {
      jack_deactivate(mClient);
      jack_client_close(mClient);
      mClient = nullptr;
    }
  }
  // On the named server (the default one for none).
  bool Open(const std::string& server = "") {
    mClient = server.empty() ? jack_client_open("vlmkeys", JackNoStartServer, nullptr)
                             : jack_client_open("vlmkeys", JackOptions(JackNoStartServer | JackServerName),
                                                nullptr, server.c_str());
    if (!mClient)
      return false;
    mPeaks.SetClient(mClient);
    mKeys = jack_port_register(mClient, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    mLeft = jack_port_register(mClient, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(mClient, &KeysProbe::Process, this);
    mName = jack_get_client_name(mClient);
    return jack_activate(mClient) == 0;
  }
  std::string KeysPort() const { return mName + ":keys"; }
  jack_nframes_t CycleFrames() const { return jack_get_buffer_size(mClient); }
  std::vector<std::string> ProgramOutputPorts() { return jacktest::ProgramOutputPorts(mClient); }
  bool ConnectNewOutput(const std::vector<std::string>& before) {
    return jacktest::ConnectNewProgramOutput(mClient, mName + ":left", before);
  }
  // Each message goes out as one event of its own, all at the first frame of the next cycle.
  void Send(std::vector<Bytes> events) {
    std::lock_guard<std::mutex> lock(mLock);
    for (Bytes& e : events)
      mOutgoing.push_back({0, std::move(e)});
  }
  // Events at their frames of the next cycle, in frame order.
  void SendInOneCycle(const std::vector<TimedEvent>& events) {
    std::lock_guard<std::mutex> lock(mLock);
    mOutgoing.insert(mOutgoing.end(), events.begin(), events.end());
  }
  // What the probe's input hears.
  const jacktest::CyclePeaks& Heard() const { return mPeaks; }
  // Starts a flood of eventsPerSecond: note-ons on all 16 channels, each key released ten notes
  // later, with mod wheel, pressure, bend, hold pedal and clock between them, and one in a thousand
  // a system-exclusive message of another device, cut short.
  // After that many events, counted in the server's time, the flood lifts the pedal on every channel
  // and releases every key it holds.
  void StartFlood(double eventsPerSecond, uint64_t events) {
    mFloodLimit = events;
    mFloodRate.store(eventsPerSecond);
  }
  bool FloodReleased() const { return mFloodRate.load() == 0.0; }
  uint64_t FloodEvents() const { return mFloodEvents.load(); }

private:
  static int Process(jack_nframes_t n, void* self) { return static_cast<KeysProbe*>(self)->Run(n); }

  int Run(jack_nframes_t n) {
    void* keys = jack_port_get_buffer(mKeys, n);
    jack_midi_clear_buffer(keys);
    {
      std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
      if (lock.owns_lock()) {
        for (const TimedEvent& e : mOutgoing)
          jack_midi_event_write(keys, e.frame, e.bytes.data(), e.bytes.size());
        mOutgoing.clear();
      }
    }
    const double rate = mFloodRate.load();
    if (rate > 0)
      Flood(keys, n, rate);
    else if (rate < 0)
      ReleaseFlood(keys);
    mPeaks.Add(jacktest::CyclePeaks::PeakOf(static_cast<const float*>(jack_port_get_buffer(mLeft, n)), n));
    return 0;
  }

  void Flood(void* keys, jack_nframes_t n, double rate) {
    mFloodDue += rate * n / jack_get_sample_rate(mClient);
    const int count = int(mFloodDue);
    mFloodDue -= count;
    for (int i = 0; i < count; ++i) {
      if (mFloodSerial >= mFloodLimit) {
        mFloodRate.store(-1.0);
        return;
      }
      const jack_nframes_t at = jack_nframes_t(uint64_t(i) * n / uint64_t(count));
      const uint64_t serial = mFloodSerial++;
      const uint8_t channel = uint8_t(serial % 16);
      Bytes e;
      if (serial % 1000 == 999) {
        // Now and then a system-exclusive message of another device that cuts its messages short.
        e = {0xF0, 0x7D, 0x01, 0x02};
      } else if (serial % 100 == 50) {
        e = {0xF8}; // clock
      } else if (serial % 4 == 3) {
        // A controller, pressure, bend or pedal message among the notes.
        const uint8_t value = uint8_t(serial % 128);
        switch (serial / 4 % 5) {
        case 0:
          e = {uint8_t(0xB0 | channel), 1, value};
          break;
        case 1:
          e = {uint8_t(0xD0 | channel), value};
          break;
        case 2:
          e = {uint8_t(0xE0 | channel), 0, value};
          break;
        default:
          e = {uint8_t(0xB0 | channel), 64, uint8_t(serial / 4 % 2 ? 127 : 0)};
          break;
        }
      } else if (mHeld.size() >= 10) {
        const auto [ch, key] = mHeld.front();
        mHeld.pop_front();
        e = {uint8_t(0x80 | ch), key, 0};
      } else {
        const uint8_t key = uint8_t(36 + (serial * 7) % 60);
        mHeld.emplace_back(channel, key);
        e = {uint8_t(0x90 | channel), key, 100};
      }
      if (jack_midi_event_write(keys, at, e.data(), e.size()) == 0)
        mFloodEvents.fetch_add(1);
      else if ((e[0] & 0xF0) == 0x90)
        mHeld.pop_back(); // a note that did not go out holds nothing
      else if ((e[0] & 0xF0) == 0x80)
        mHeld.emplace_front(e[0] & 0x0F, e[1]); // still held: released later
    }
  }
  void ReleaseFlood(void* keys) {
    for (; mPedalsReleased < 16; ++mPedalsReleased) {
      const Bytes e{uint8_t(0xB0 | mPedalsReleased), 64, 0};
      if (jack_midi_event_write(keys, 0, e.data(), e.size()) != 0)
        return;
    }
    while (!mHeld.empty()) {
      const auto [ch, key] = mHeld.front();
      const Bytes e{uint8_t(0x80 | ch), key, 0};
      if (jack_midi_event_write(keys, 0, e.data(), e.size()) != 0)
        return; // the rest in the next cycle
      mHeld.pop_front();
    }
    mFloodRate.store(0.0);
  }

  jack_client_t* mClient = nullptr;
  jack_port_t* mKeys = nullptr;
  jack_port_t* mLeft = nullptr;
  std::string mName;
  std::mutex mLock;
  std::vector<TimedEvent> mOutgoing;
  jacktest::CyclePeaks mPeaks;
  std::atomic<double> mFloodRate{0.0};
  std::atomic<uint64_t> mFloodEvents{0};
  double mFloodDue = 0;
  uint64_t mFloodSerial = 0;
  uint64_t mFloodLimit = 0; // set before the flood starts
  uint8_t mPedalsReleased = 0;
  std::deque<std::pair<uint8_t, uint8_t>> mHeld; // process thread only
};

// A client of the ALSA sequencer with one source port, sending each message as one event: a
// system-exclusive one as it is (complete or not), the others encoded from their bytes.
class AlsaKeys {
public:
  ~AlsaKeys() {
    if (mEncoder)
      snd_midi_event_free(mEncoder);
    if (mSeq)
      snd_seq_close(mSeq);
  }
  bool Open() {
    if (snd_seq_open(&mSeq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
      mSeq = nullptr;
      return false;
    }
    snd_seq_set_client_name(mSeq, "vlmalsakeys");
    mPort = snd_seq_create_simple_port(mSeq, "keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    return mPort >= 0 && snd_midi_event_new(16, &mEncoder) == 0;
  }
  // As RtMidi names the port: "client:port client-number:port-number".
  std::string PortName() const {
    snd_seq_client_info_t* info;
    snd_seq_client_info_alloca(&info);
    snd_seq_get_client_info(mSeq, info);
    return std::string(snd_seq_client_info_get_name(info)) + ":keys " +
           std::to_string(snd_seq_client_id(mSeq)) + ":" + std::to_string(mPort);
  }
  void Send(const std::vector<Bytes>& events) {
    for (const Bytes& bytes : events) {
      snd_seq_event_t ev;
      snd_seq_ev_clear(&ev);
      if (bytes[0] == 0xF0) {
        snd_seq_ev_set_sysex(&ev, bytes.size(), const_cast<uint8_t*>(bytes.data()));
      } else {
        snd_midi_event_reset_encode(mEncoder);
        if (snd_midi_event_encode(mEncoder, bytes.data(), long(bytes.size()), &ev) <= 0 ||
            ev.type == SND_SEQ_EVENT_NONE)
          continue;
      }
      snd_seq_ev_set_source(&ev, mPort);
      snd_seq_ev_set_subs(&ev);
      snd_seq_ev_set_direct(&ev);
      snd_seq_event_output_direct(mSeq, &ev);
    }
  }

private:
  snd_seq_t* mSeq = nullptr;
  int mPort = -1;
  snd_midi_event_t* mEncoder = nullptr;
};

// The program, started with the probe's keys as its one MIDI input and its output heard by the probe.
class ProgramMidiIntakeGuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no display";
    if (!mProbe.Open(mServerName))
      GTEST_SKIP() << "no JACK server";
    mRoot = fs::temp_directory_path() / ("vlm-intake-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mRoot);
  }
  // The program with the keys as its one MIDI input (the probe's over JACK, else the sequencer
  // client's) and its sound on the probe's input, once a note from the keys is heard.
  void StartProgram(AlsaKeys* alsaKeys = nullptr) {
    mAlsaKeys = alsaKeys;
    mProgram = std::make_unique<ProgramProcess>(mRoot);
    mProgram->WriteSettings("[audio]\ndriver=1\nindev=system\noutdev=system\nsr=48000\nbuffer=" +
                            std::to_string(mProbe.CycleFrames()) + "\n[midi]\nindev=" +
                            (alsaKeys ? alsaKeys->PortName() : mProbe.KeysPort()) + "\noutdev=off\n");
    if (!mServerName.empty())
      mProgram->SetEnv("JACK_DEFAULT_SERVER=" + mServerName);
    const std::vector<std::string> before = mProbe.ProgramOutputPorts();
    mProgram->Start({}, alsaKeys ? "alsa" : "jack");
    ASSERT_TRUE(mProgram->WaitForLog("SelectMIDIInputs: 1/1 ports open", 60s)) << Log();
    ASSERT_TRUE(mProbe.ConnectNewOutput(before)) << Log();
    bool heard = false;
    for (int attempt = 0; attempt < 20 && !heard; ++attempt) {
      const uint64_t start = mProbe.Heard().Cycles();
      SendKeys({{0x90, 84, 100}});
      std::this_thread::sleep_for(300ms);
      heard = mProbe.Heard().PeakSince(start) > jacktest::CyclePeaks::kSounding;
      SendKeys({{0x80, 84, 0}});
    }
    ASSERT_TRUE(heard) << Log();
    ASSERT_TRUE(SilentSoon()) << "peak " << mLastPeak << "\n" << Log();
  }
  void SendKeys(const std::vector<Bytes>& events) {
    if (mAlsaKeys)
      mAlsaKeys->Send(events);
    else
      mProbe.Send(events);
  }
  void TearDown() override {
    if (mProgram) {
      mProgram->Signal(SIGTERM);
      EXPECT_EQ(mProgram->Wait(20s), 0);
    }
    programtest::RemoveTree(mRoot);
  }
  std::string Log() const { return Slurp(mRoot / "tmp" / "velmora.log"); }

  // Quiet over a whole stretch of cycles within the given time.
  bool SilentSoon(std::chrono::milliseconds limit = 3000ms) {
    return mProbe.Heard().SilentSoon(limit, &mLastPeak);
  }
  // Heard within the given time (a busy machine may take a while to pass the keys on).
  bool SoundingSoon(std::chrono::milliseconds limit = 2000ms) { return mProbe.Heard().SoundingSoon(limit); }

  void PlayUnfinishedSysExCases();

  std::string mServerName; // the probe's and the program's JACK server; none for the default one
  KeysProbe mProbe;
  AlsaKeys* mAlsaKeys = nullptr;
  float mLastPeak = 0; // of the last stretch SilentSoon heard
  fs::path mRoot;
  std::unique_ptr<ProgramProcess> mProgram;
};

const Bytes kBrokenSysEx{0xF0, 0x7D, 0x01, 0x02};

Bytes AllNotesOff(uint8_t channel) {
  return {uint8_t(0xB0 | channel), 123, 0};
}

// A chord, the broken message, then what must still be heard: by steps, each followed by sound or
// silence.
void ProgramMidiIntakeGuiTest::PlayUnfinishedSysExCases() {
  struct Step {
    std::vector<Bytes> send;
    bool sounding; // after it
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Bytes> chordOn = {{0x90, 60, 100}, {0x90, 64, 100}, {0x90, 67, 100}};
  const std::vector<Bytes> chordOff = {{0x80, 60, 0}, {0x80, 64, 0}, {0x90, 67, 0}};
  std::vector<Bytes> allNotesOff;
  for (uint8_t channel = 0; channel < 16; ++channel)
    allNotesOff.push_back(AllNotesOff(channel));
  const std::vector<Case> cases = {
      {"the chord's note-offs after it silence the chord",
       {{chordOn, true}, {{kBrokenSysEx}, true}, {chordOff, false}}},
      {"the same with the note-offs in the event after it, in the same cycle",
       {{chordOn, true},
        {[&] {
           std::vector<Bytes> all{kBrokenSysEx};
           all.insert(all.end(), chordOff.begin(), chordOff.end());
           return all;
         }(),
         false}}},
      {"all notes off on every channel silences the chord",
       {{chordOn, true}, {{kBrokenSysEx}, true}, {allNotesOff, false}}},
      {"a new key after it sounds and stops",
       {{chordOn, true},
        {{kBrokenSysEx, {0x90, 72, 100}}, true},
        {chordOff, true}, // key 72 still sounds
        {{{0x80, 72, 0}}, false}}},
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SendKeys(c.steps[i].send);
      if (c.steps[i].sounding)
        EXPECT_TRUE(SoundingSoon()) << c.what << ", step " << i;
      else
        EXPECT_TRUE(SilentSoon()) << c.what << ", step " << i << ": peak " << mLastPeak;
    }
    // Whatever went wrong, the next case starts from silence.
    SendKeys(allNotesOff);
    ASSERT_TRUE(SilentSoon()) << c.what << "\n" << Log();
  }
  // A burst is told once a second has passed without another broken message.
  EXPECT_TRUE(mProgram->WaitForLog("MIDI in[device]: ", 10s)) << Log();
}

TEST_F(ProgramMidiIntakeGuiTest, AnUnfinishedSysExFromAJackClientLeavesTheProgramListening) {
  StartProgram();
  if (!HasFatalFailure())
    PlayUnfinishedSysExCases();
}

TEST_F(ProgramMidiIntakeGuiTest, AnUnfinishedSysExFromASequencerClientLeavesTheProgramListening) {
  AlsaKeys keys;
  if (!keys.Open())
    GTEST_SKIP() << "no ALSA sequencer";
  StartProgram(&keys);
  if (!HasFatalFailure())
    PlayUnfinishedSysExCases();
}

TEST_F(ProgramMidiIntakeGuiTest, AThirtySecondFloodLeavesNothingSoundingOnceReleased) {
  StartProgram();
  if (HasFatalFailure())
    return;
  constexpr double kEventsPerSecond = 22500;
  constexpr uint64_t kEvents = uint64_t(kEventsPerSecond * 30);
  mProbe.StartFlood(kEventsPerSecond, kEvents);
  // Thirty seconds of the server's time, however long a busy machine takes for them.
  ASSERT_TRUE(programtest::WaitUntil([&] { return mProbe.FloodReleased(); }, 120s)) << mProbe.FloodEvents();
  EXPECT_GT(mProbe.FloodEvents(), kEvents * 99 / 100) << "the flood went out";
  EXPECT_TRUE(SilentSoon()) << "peak " << mLastPeak << "\n" << Log();
}

// The same on a JACK server of the test's own whose cycles are 1024 frames (21 ms) long.
class ProgramMidiIntakeLongCycleGuiTest : public ProgramMidiIntakeGuiTest {
protected:
  void SetUp() override {
    mServerName = "vlm-intake-long-" + std::to_string(getpid());
    mServer = jacktest::StartServer(mServerName, false, 1024);
    if (mServer < 0)
      GTEST_SKIP() << "no jackd";
    ASSERT_TRUE(jacktest::WaitForServer(mServerName));
    ProgramMidiIntakeGuiTest::SetUp();
    if (IsSkipped())
      return;
    ASSERT_EQ(mProbe.CycleFrames(), 1024u);
  }
  void TearDown() override {
    ProgramMidiIntakeGuiTest::TearDown();
    mProbe.Close();
    if (mServer > 0)
      jacktest::StopServer(mServer);
  }
  pid_t mServer = -1;
};

TEST_F(ProgramMidiIntakeLongCycleGuiTest, ANoteWhoseOnAndOffComeWithinOneCycleSoundsAndEnds) {
  StartProgram();
  if (HasFatalFailure())
    return;
  // A sequencer's short gate: on at the cycle's first frame, off 900 frames (19 ms) later. The test
  // server runs without real-time scheduling on a busy machine, and a cycle it runs late plays both at
  // the buffer's first frame, as late MIDI does, so a try may go unheard; a program that does not keep
  // the frames loses every try.
  constexpr int kTries = 5;
  bool heard = false;
  for (int i = 0; i < kTries && !heard; ++i) {
    mProbe.SendInOneCycle({{0, {0x90, 60, 100}}, {900, {0x80, 60, 0}}});
    heard = SoundingSoon();
    ASSERT_TRUE(SilentSoon()) << "the note ends, try " << i << ": peak " << mLastPeak;
  }
  EXPECT_TRUE(heard) << "in " << kTries << " tries\n" << Log();
}

} // namespace
