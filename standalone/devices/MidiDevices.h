// The program's MIDI side: input and output clients, port lists, selection by name with fallback
// to "off", merged inputs, and the input callback that feeds the audio thread's device queues.
#pragma once

#include "Keel/Core/MidiMsg.h"
#include "Keel/Core/MidiOutputSender.h"
#include "Keel/Core/SysExRecord.h"
#include "Keel/Core/Timer.h"
#include "common/BurstTally.h"
#include "library/OwnMidiPorts.h"
#include "standalone/devices/AudioMidiSettings.h"
#include "standalone/devices/HeldInputRelease.h"
#include "standalone/devices/MidiBackend.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlm {

// Where incoming device messages go (the processor's two device queues; audio thread reads them).
class IDeviceMidiSink {
public:
  virtual ~IDeviceMidiSink() = default;
  // time: when the message came, or the time of its frame where the input times its events. False when
  // the message was dropped.
  virtual bool PushDeviceMidi(const keel::MidiMsg& msg, const keel::DeviceTime& time) noexcept = 0;
  virtual bool PushDeviceSysEx(const keel::SysExRecord& record) noexcept = 0;
};

struct MergedMidiInput {
  std::string name;
  std::shared_ptr<HeldInput> held; // what the input holds; outlives the client, whose notices point to it
  std::unique_ptr<IMidiInClient> client;
};

inline constexpr const char* kMidiOff = "off";
inline constexpr const char* kAllMidiInputs = "all inputs (merged)";

std::vector<std::string> SplitMidiInputNames(const std::string& setting);
std::string JoinMidiInputNames(const std::vector<std::string>& names);

// Threads: everything on the UI thread except HostMidiInputCallback (MIDI back-end threads, one
// at a time under a process-wide mutex) and Sender().SendShort (the audio thread).
class MidiDevices {
public:
  enum Direction { kIn = 0, kOut = 1 };

  MidiDevices(IMidiBackend& backend, AudioMidiSettings& settings, IDeviceMidiSink& sink,
              std::function<void()> writeSettings);
  ~MidiDevices();
  MidiDevices(const MidiDevices&) = delete;
  MidiDevices& operator=(const MidiDevices&) = delete;

  // With noIO (no I/O or screenshot mode) nothing is created and true is returned.
  bool InitMidi(bool noIO);
  void ProbeMidiIO();
  int GetMIDIPortNumber(int direction, const std::string& name);
  bool SelectMIDIDevice(int direction, const std::string& name);
  bool SelectAllMIDIInputs();
  void SelectMIDIInputs(const std::vector<std::string>& names, std::vector<std::string>& opened);
  void CloseMergedMIDIInputs();
  // The destructor's guarded MIDI shutdown: merged inputs, main input callback, output port.
  void Shutdown();
  // The JACK server of the clients went away. Closing a client of a dead server crashes libjack once a
  // client of a new server exists, so they are let go without another call (a few bytes each); the
  // ports are opened again by ReopenFromSettings when the server is back.
  void AbandonClients();
  // New clients, and the ports of the settings opened again; the stored choices stay as they were.
  void ReopenFromSettings();
  // The ports of the settings that are not open but are listed now open (the program of a keyboard that
  // comes back to a restarted server after this one did); the stored choices stay as they were.
  void OpenLateFromSettings();

  static void HostMidiInputCallback(const keel::DeviceTime& time, const std::vector<uint8_t>& bytes,
                                    void* self);
  // UI thread: once a burst of input messages that found the device queues full has ended (BurstTally),
  // one log line says how many were lost. InitMidi starts a timer that calls it every half second.
  void ReportDroppedInput(std::chrono::steady_clock::time_point now);
  // A merged input's callback (user data: its HeldInput): notes what the input holds, then passes the
  // message on as HostMidiInputCallback does.
  static void MergedInputCallback(const keel::DeviceTime& time, const std::vector<uint8_t>& bytes,
                                  void* held);

  void SetExiting() { mExiting.store(true, std::memory_order_release); }
  const std::vector<std::string>& InputNames() const { return mInputNames; }
  const std::vector<std::string>& OutputNames() const { return mOutputNames; }
  const std::vector<MergedMidiInput>& MergedInputs() const { return mMerged; }
  keel::MidiOutputSender& Sender() { return mSender; }
  bool HasInputClient() const { return mInput != nullptr; }
  bool HasOutputClient() const { return mOutput != nullptr; }

private:
  // A merged input's client also notes what the input holds and tells when its source goes.
  void ConfigureInput(IMidiInClient& client, HeldInput* held = nullptr);
  void StopOutput();
  // A port whose program has not come back to the server yet is no reason to forget the choice: the
  // stored names stay.
  void KeepChoices(const AudioMidiSettings& stored);
  // The releasing thread: messages that let go of what a vanished input held, into the device queue.
  void ReleaseHeld(const std::vector<keel::MidiMsg>& release);

  IMidiBackend& mBackend;
  AudioMidiSettings& mSettings;
  IDeviceMidiSink& mSink;
  std::function<void()> mWriteSettings;
  std::unique_ptr<IMidiInClient> mInput;
  std::vector<MergedMidiInput> mMerged;
  std::unique_ptr<IMidiOutClient> mOutput;
  std::vector<std::string> mInputNames;
  std::vector<std::string> mOutputNames;
  std::atomic<bool> mExiting{false};
  // Input messages the device queues had no room for: counted on the input threads, reported on the UI
  // thread.
  std::atomic<uint64_t> mDroppedInput{0};
  BurstTally mDroppedInputBursts;
  std::unique_ptr<keel::Timer> mDropReportTimer;
  bool mShutDown = false;
  keel::MidiOutputSender mSender;
  // Last member: its thread stops before the rest goes.
  HeldInputRelease mHeldRelease{[this](const std::vector<keel::MidiMsg>& release) { ReleaseHeld(release); }};
};

} // namespace vlm
