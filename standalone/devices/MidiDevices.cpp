// MIDI port selection, merged inputs and the device input callback.
#include "standalone/devices/MidiDevices.h"

#include "Keel/Core/DeviceClock.h"
#include "common/Logger.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace vlm {
namespace {

// Every MIDI client of the program carries its name, so that a patchbay shows "Velmora" and the program
// can tell its own ports from everyone else's.
constexpr const char* kInputClientName = kMidiClientName;
constexpr const char* kOutputClientName = kMidiClientName;
constexpr const char* kInputPortName = "Velmora MIDI In";
constexpr const char* kOutputPortName = "Velmora MIDI Out";
// The queue limit given to the back end for every input client it creates, the main one and each
// merged one.
constexpr unsigned kInputQueueLimit = 100;
// The period of the timer that InitMidi starts to log dropped input.
constexpr unsigned kDropReportMs = 500;

// Serialises every input callback of the process, so each device queue has one writer at a time.
std::mutex& InputCallbackMutex() {
  static std::mutex m;
  return m;
}

const char* DirText(int direction) {
  return direction == MidiDevices::kIn ? "in" : "out";
}

} // namespace

// Splits the setting at tabs into names and skips empty pieces, so a, two tabs, b and a trailing
// tab give just a and b. An empty setting or kMidiOff gives no names.
std::vector<std::string> SplitMidiInputNames(const std::string& setting) {
  std::vector<std::string> names;
  if (setting.empty() || setting == kMidiOff)
    return names;
  size_t start = 0;
  // Take the setting a, tab, b (size 3). The pieces end at 1 and 3, then start reaches 4 and the
  // loop stops. The <= also lets a trailing empty piece be looked at and skipped.
  while (start <= setting.size()) {
    size_t tab = setting.find('\t', start);
    if (tab == std::string::npos)
      tab = setting.size();
    if (tab > start)
      names.push_back(setting.substr(start, tab - start));
    start = tab + 1;
  }
  return names;
}

std::string JoinMidiInputNames(const std::vector<std::string>& names) {
  if (names.empty())
    return kMidiOff;
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i)
      joined += '\t';
    joined += names[i];
  }
  return joined;
}

MidiDevices::MidiDevices(IMidiBackend& backend, AudioMidiSettings& settings, IDeviceMidiSink& sink,
                         std::function<void()> writeSettings)
    : mBackend(backend), mSettings(settings), mSink(sink), mWriteSettings(std::move(writeSettings)) {}

MidiDevices::~MidiDevices() {
  if (mDropReportTimer)
    mDropReportTimer->Stop();
  SetExiting();
  Shutdown();
  mMerged.clear();
  mOutput.reset();
  mInput.reset();
}

// With a HeldInput, messages go through MergedInputCallback, which records held notes first, and
// the source-gone notice reaches the release thread. The main input calls the host callback
// directly, with this object as its user data.
void MidiDevices::ConfigureInput(IMidiInClient& client, HeldInput* held) {
  if (held) {
    client.SetCallback(&MidiDevices::MergedInputCallback, held);
    client.SetSourceGoneCallback(&HeldInputRelease::SourceGone, held);
  } else {
    client.SetCallback(&MidiDevices::HostMidiInputCallback, this);
  }
  // System-exclusive and active sensing pass; clock and time code are dropped.
  client.IgnoreTypes(false, true, false);
}

// Creates the main input client, then the output client. A failure resets the client that failed
// (a ConfigureInput failure resets the input) and returns false. noIO returns true and creates no
// clients at all.
bool MidiDevices::InitMidi(bool noIO) {
  if (noIO)
    return true;
  try {
    mInput = mBackend.CreateInput(kInputClientName, kInputQueueLimit);
  } catch (const std::exception& e) {
    mInput.reset();
    std::fprintf(stderr, "%s\n", e.what());
    GetLogger().Log("InitMidi: RtMidiIn creation FAILED: %s", e.what());
    return false;
  }
  try {
    mOutput = mBackend.CreateOutput(kOutputClientName);
  } catch (const std::exception& e) {
    mOutput.reset();
    std::fprintf(stderr, "%s\n", e.what());
    GetLogger().Log("InitMidi: RtMidiOut creation FAILED: %s", e.what());
    return false;
  }
  try {
    ConfigureInput(*mInput);
  } catch (const std::exception& e) {
    GetLogger().Log("InitMidi: RtMidiIn creation FAILED: %s", e.what());
    mInput.reset();
    return false;
  }
  // The timer is made once and kept across later calls, such as ReopenFromSettings.
  if (!mDropReportTimer)
    mDropReportTimer.reset(keel::Timer::Create(
        [this](keel::Timer&) { ReportDroppedInput(std::chrono::steady_clock::now()); }, kDropReportMs));
  GetLogger().Log("InitMidi: OK");
  return true;
}

// Rebuilds the offered lists. Inputs start with kMidiOff and kAllMidiInputs, outputs with
// kMidiOff, and then the back end's ports follow in order. A failing count leaves only those first
// entries; a failing name skips only that port.
void MidiDevices::ProbeMidiIO() {
  if (!mInput || !mOutput) {
    GetLogger().Log("ProbeMidiIO: skipped (midi in=%d out=%d)", mInput ? 1 : 0, mOutput ? 1 : 0);
    return;
  }
  mInputNames = {kMidiOff, kAllMidiInputs};
  mOutputNames = {kMidiOff};
  auto probe = [](auto& client, std::vector<std::string>& names, const char* dir) {
    unsigned count = 0;
    try {
      count = client.PortCount();
    } catch (...) {
      return;
    }
    for (unsigned i = 0; i < count; ++i) {
      try {
        std::string name = client.PortName(i);
        // The program's own ports (its inputs, its output, the MKS-80 connection) are never offered:
        // choosing one would loop MIDI back into the program.
        if (IsOwnMidiPort(name))
          continue;
        GetLogger().Log("ProbeMidiIO: %s[%d] = '%s'", dir, int(i), name.c_str());
        names.push_back(std::move(name));
      } catch (const std::exception& e) {
        GetLogger().Log("ProbeMidiIO: %s[%d] getPortName failed: %s", dir, int(i), e.what());
      } catch (...) {
        GetLogger().Log("ProbeMidiIO: %s[%d] getPortName failed (unknown exception)", dir, int(i));
      }
    }
  };
  probe(*mInput, mInputNames, "in");
  probe(*mOutput, mOutputNames, "out");
}

// Returns 0 for kMidiOff, and the back end's index plus one for a port it finds, so index 2 gives
// 3. An own port, a missing client, an unknown name or an exception gives -1.
int MidiDevices::GetMIDIPortNumber(int direction, const std::string& name) {
  if (name == kMidiOff)
    return 0;
  if (IsOwnMidiPort(name))
    return -1;
  try {
    if (direction == kIn) {
      if (!mInput)
        return -1;
      for (unsigned i = 0, n = mInput->PortCount(); i < n; ++i)
        if (mInput->PortName(i) == name)
          return int(i) + 1;
    } else {
      if (!mOutput)
        return -1;
      for (unsigned i = 0, n = mOutput->PortCount(); i < n; ++i)
        if (mOutput->PortName(i) == name)
          return int(i) + 1;
    }
  } catch (const std::exception& e) {
    GetLogger().Log("GetMIDIPortNumber[%s]: exception '%s' while resolving '%s'", DirText(direction),
                    e.what(), name.c_str());
  } catch (...) {
    GetLogger().Log("GetMIDIPortNumber[%s]: unknown exception while resolving '%s'", DirText(direction),
                    name.c_str());
  }
  return -1;
}

void MidiDevices::StopOutput() {
  // The sender thread is the only user of the output while it runs; stop it before the port goes.
  mSender.Stop();
}

// kAllMidiInputs and any other non-empty name than kMidiOff become merged inputs, one client per
// name. An empty name or kMidiOff closes them and goes on to close the main input's port. Outputs
// reopen the single output client on the named port.
bool MidiDevices::SelectMIDIDevice(int direction, const std::string& name) {
  if (direction == kIn) {
    if (name == kAllMidiInputs)
      return SelectAllMIDIInputs();
    if (!name.empty() && name != kMidiOff) {
      std::vector<std::string> opened;
      SelectMIDIInputs(SplitMidiInputNames(name), opened);
      return !opened.empty();
    }
    CloseMergedMIDIInputs();
  }
  int port = GetMIDIPortNumber(direction, name);
  GetLogger().Log("SelectMIDIDevice[%s]: name='%s' -> port=%d", DirText(direction), name.c_str(), port);
  // An unknown port turns the setting off and saves it, then goes on as port 0, which closes
  // without opening another.
  if (port == -1) {
    (direction == kIn ? mSettings.midiInput : mSettings.midiOutput) = kMidiOff;
    if (mWriteSettings)
      mWriteSettings();
    port = 0;
  }
  if (direction == kIn ? !mInput : !mOutput)
    return false;
  try {
    if (direction == kIn) {
      mInput->ClosePort();
    } else {
      StopOutput();
      mOutput->ClosePort();
      if (port > 0) {
        // Port numbers here start at one, so the back end gets port - 1.
        mOutput->OpenPort(unsigned(port - 1), kOutputPortName);
        GetLogger().Log("SelectMIDIDevice[out]: opened '%s' (port %d)", name.c_str(), port - 1);
        IMidiOutClient* out = mOutput.get();
        mSender.Start([out](const uint8_t* bytes, size_t size) { out->Send(bytes, size); });
      }
    }
    return true;
  } catch (const std::exception& e) {
    GetLogger().Log("SelectMIDIDevice[%s]: FAILED to open '%s': %s \xE2\x80\x94 falling back to off",
                    DirText(direction), name.c_str(), e.what());
  } catch (...) {
    GetLogger().Log(
        "SelectMIDIDevice[%s]: FAILED to open '%s' (unknown exception) \xE2\x80\x94 falling back to off",
        DirText(direction), name.c_str());
  }
  (direction == kIn ? mSettings.midiInput : mSettings.midiOutput) = kMidiOff;
  // After any failure that direction is off in the settings and saved, if a writer was given; a
  // failed output open leaves the sender stopped.
  if (mWriteSettings)
    mWriteSettings();
  return false;
}

// Opens every listed port except the program's own; if listing fails partway, the names read so
// far are still opened. Returns true when one opened or there was none to open; otherwise the
// setting turns off.
bool MidiDevices::SelectAllMIDIInputs() {
  if (!mInput)
    return false;
  std::vector<std::string> names;
  try {
    for (unsigned i = 0, n = mInput->PortCount(); i < n; ++i) {
      std::string name = mInput->PortName(i);
      if (!IsOwnMidiPort(name))
        names.push_back(std::move(name));
    }
  } catch (const std::exception& e) {
    GetLogger().Log("SelectAllMIDIInputs: enumeration FAILED: %s", e.what());
  } catch (...) {
    GetLogger().Log("SelectAllMIDIInputs: enumeration FAILED (unknown exception)");
  }
  std::vector<std::string> opened;
  SelectMIDIInputs(names, opened);
  if (!opened.empty() || names.empty())
    return true;
  mSettings.midiInput = kMidiOff;
  if (mWriteSettings)
    mWriteSettings();
  return false;
}

// Closes the main port and drops merged inputs no longer wanted, letting go of their held notes
// through Remove. It then opens a client for each wanted name not yet open. opened gets the names
// that end up open, kept ones included, in the order of names.
void MidiDevices::SelectMIDIInputs(const std::vector<std::string>& names, std::vector<std::string>& opened) {
  opened.clear();
  if (!mInput)
    return;
  try {
    mInput->ClosePort();
  } catch (...) {
    GetLogger().Log("SelectMIDIInputs: closePort FAILED (ignored)");
  }
  auto wanted = [&](const std::string& n) {
    for (const auto& w : names)
      if (w == n)
        return true;
    return false;
  };
  for (auto it = mMerged.begin(); it != mMerged.end();) {
    if (wanted(it->name)) {
      ++it;
      continue;
    }
    try {
      it->client->CancelCallback();
      it->client->ClosePort();
      GetLogger().Log("SelectMIDIInputs: closed '%s'", it->name.c_str());
    } catch (...) {
      GetLogger().Log("SelectMIDIInputs: close '%s' FAILED (ignored)", it->name.c_str());
    }
    // Remove runs even when closing failed, since the entry is dropped either way.
    mHeldRelease.Remove(it->held.get());
    it = mMerged.erase(it);
  }
  for (const std::string& name : names) {
    bool open = false;
    for (const auto& m : mMerged)
      if (m.name == name)
        open = true;
    if (open) {
      opened.push_back(name);
      continue;
    }
    try {
      std::unique_ptr<IMidiInClient> client = mBackend.CreateInput(kInputClientName, kInputQueueLimit);
      int found = -1;
      // An own port is never searched for, so it ends up as not found.
      for (unsigned i = 0, n = client->PortCount(); i < n && found < 0 && !IsOwnMidiPort(name); ++i)
        if (client->PortName(i) == name)
          found = int(i);
      if (found < 0) {
        GetLogger().Log("SelectMIDIInputs: '%s' not found (skipped)", name.c_str());
        continue;
      }
      std::shared_ptr<HeldInput> held = mHeldRelease.Add(this);
      ConfigureInput(*client, held.get());
      // The HeldInput is watched before the port opens. If opening throws, the client goes first,
      // then Remove drops the HeldInput the client held as user data, and only then does the error
      // reach the outer catch.
      try {
        client->OpenPort(unsigned(found), kInputPortName);
      } catch (...) {
        client.reset();
        mHeldRelease.Remove(held.get());
        throw;
      }
      mMerged.push_back({name, std::move(held), std::move(client)});
      opened.push_back(name);
      GetLogger().Log("SelectMIDIInputs: opened '%s' (port %d)", name.c_str(), found);
    } catch (const std::exception& e) {
      GetLogger().Log("SelectMIDIInputs: '%s' FAILED: %s (skipped)", name.c_str(), e.what());
    } catch (...) {
      GetLogger().Log("SelectMIDIInputs: '%s' FAILED (unknown exception, skipped)", name.c_str());
    }
  }
  GetLogger().Log("SelectMIDIInputs: %d/%d ports open", int(mMerged.size()), int(names.size()));
}

void MidiDevices::CloseMergedMIDIInputs() {
  for (auto& m : mMerged) {
    try {
      m.client->CancelCallback();
      m.client->ClosePort();
    } catch (...) {
      GetLogger().Log("CloseMergedMIDIInputs: close '%s' FAILED (ignored)", m.name.c_str());
    }
  }
  if (!mMerged.empty())
    GetLogger().Log("CloseMergedMIDIInputs: closed %d merged inputs", int(mMerged.size()));
  // Removing one at a time means a key that two inputs hold is released once, by the last of them
  // to go, since the first still sees the other holding it.
  for (auto& m : mMerged)
    mHeldRelease.Remove(m.held.get());
  mMerged.clear();
}

// Runs only once. The release thread stops first, so the Remove calls inside CloseMergedMIDIInputs
// let go of nothing; then the merged inputs close, the main callback is cancelled, and the output
// stops and closes.
void MidiDevices::Shutdown() {
  if (mShutDown)
    return;
  mShutDown = true;
  mHeldRelease.Stop(); // nothing more goes to the processor
  try {
    CloseMergedMIDIInputs();
    if (mInput)
      mInput->CancelCallback();
    StopOutput();
    if (mOutput)
      mOutput->ClosePort();
  } catch (...) {
    GetLogger().Log("~IKeelAPPHost: exception while closing MIDI (ignored)");
  }
}

// Stops the sender, hands every client to AbandonMidiClient, and moves each HeldInput to the
// release's abandoned list, where it stays alive for a client that may still call back. No held
// notes are let go.
void MidiDevices::AbandonClients() {
  StopOutput();
  GetLogger().Log("MIDI: the JACK server went away; its clients are let go");
  for (MergedMidiInput& m : mMerged) {
    AbandonMidiClient(m.client);
    mHeldRelease.Abandon(m.held.get());
  }
  mMerged.clear();
  AbandonMidiClient(mOutput);
  AbandonMidiClient(mInput);
}

// Recreates the clients and reselects both directions from a copy of the settings. KeepChoices
// then restores the choices, so a port that is missing now stays chosen instead of being saved as
// off.
void MidiDevices::ReopenFromSettings() {
  const AudioMidiSettings stored = mSettings;
  if (!InitMidi(false))
    return;
  ProbeMidiIO();
  SelectMIDIDevice(kIn, stored.midiInput);
  SelectMIDIDevice(kOut, stored.midiOutput);
  KeepChoices(stored);
}

// Opens chosen ports that appeared since. Inputs are reselected when a chosen name is not open but
// can now be found; the output when it is chosen, closed and can now be found.
void MidiDevices::OpenLateFromSettings() {
  if (!mInput || !mOutput)
    return;
  const AudioMidiSettings stored = mSettings;
  std::vector<std::string> inputs = SplitMidiInputNames(stored.midiInput);
  // With kAllMidiInputs the names come from the ports now listed, leaving out own ports; a failed
  // listing keeps whatever was read.
  if (stored.midiInput == kAllMidiInputs) {
    inputs.clear();
    try {
      for (unsigned i = 0, n = mInput->PortCount(); i < n; ++i)
        if (std::string name = mInput->PortName(i); !IsOwnMidiPort(name))
          inputs.push_back(std::move(name));
    } catch (...) {
    }
  }
  bool late = false;
  for (const std::string& name : inputs) {
    bool open = false;
    for (const MergedMidiInput& m : mMerged)
      open = open || m.name == name;
    late = late || (!open && GetMIDIPortNumber(kIn, name) > 0);
  }
  if (late)
    SelectMIDIDevice(kIn, stored.midiInput);
  if (stored.midiOutput != kMidiOff && !mOutput->IsPortOpen() &&
      GetMIDIPortNumber(kOut, stored.midiOutput) > 0)
    SelectMIDIDevice(kOut, stored.midiOutput);
  KeepChoices(stored);
}

void MidiDevices::KeepChoices(const AudioMidiSettings& stored) {
  if (mSettings.midiInput != stored.midiInput || mSettings.midiOutput != stored.midiOutput) {
    mSettings.midiInput = stored.midiInput;
    mSettings.midiOutput = stored.midiOutput;
    if (mWriteSettings)
      mWriteSettings();
  }
}

// Runs on the back end's thread for a merged input. The notes are recorded outside the callback
// mutex, and the owner kept in the HeldInput is passed on as the host callback's user data.
void MidiDevices::MergedInputCallback(const keel::DeviceTime& time, const std::vector<uint8_t>& bytes,
                                      void* held) {
  auto* input = static_cast<HeldInput*>(held);
  input->notes.Take(bytes);
  HostMidiInputCallback(time, bytes, input->owner);
}

// Runs on the release thread, or inside Remove on the UI thread. The callback mutex keeps one
// writer per device queue, and the exiting check stops pushes once teardown has begun. Each
// message is stamped with the clock's current time.
void MidiDevices::ReleaseHeld(const std::vector<keel::MidiMsg>& release) {
  std::lock_guard<std::mutex> lock(InputCallbackMutex());
  if (mExiting.load(std::memory_order_acquire))
    return;
  for (const keel::MidiMsg& msg : release)
    mSink.PushDeviceMidi(msg, keel::DeviceTime(keel::DeviceClockNs()));
}

// Gives the running drop count and now to mDroppedInputBursts.Ended and logs only a result that is
// not zero.
void MidiDevices::ReportDroppedInput(std::chrono::steady_clock::time_point now) {
  const uint64_t dropped = mDroppedInputBursts.Ended(mDroppedInput.load(std::memory_order_relaxed), now);
  if (dropped)
    GetLogger().Log("MIDI input: %llu messages dropped, more than the device queues hold",
                    static_cast<unsigned long long>(dropped));
}

void MidiDevices::HostMidiInputCallback(const keel::DeviceTime& time, const std::vector<uint8_t>& bytes,
                                        void* self) {
  std::lock_guard<std::mutex> lock(InputCallbackMutex());
  auto* devices = static_cast<MidiDevices*>(self);
  if (bytes.empty() || devices->mExiting.load(std::memory_order_acquire))
    return;
  // A system-exclusive message of any length is one (a short one passed on as thru would leave a lone
  // F0 on the output).
  if (bytes.size() < 4 && bytes[0] != 0xF0) {
    // Missing data bytes become 0, so a lone 0xFE goes as (0xFE, 0, 0). Longer messages, or ones
    // starting with F0, go as system-exclusive when they fit kMaxBytes; larger ones are neither
    // pushed nor counted.
    keel::MidiMsg msg(0, bytes[0], bytes.size() > 1 ? bytes[1] : 0, bytes.size() > 2 ? bytes[2] : 0);
    if (!devices->mSink.PushDeviceMidi(msg, time))
      devices->mDroppedInput.fetch_add(1, std::memory_order_relaxed);
  } else if (bytes.size() <= size_t(keel::SysExRecord::kMaxBytes)) {
    // Built in place: the record is 520 bytes and this runs on the back end's thread.
    static thread_local keel::SysExRecord record;
    record.Assign(0, bytes.data(), int(bytes.size()));
    if (!devices->mSink.PushDeviceSysEx(record))
      devices->mDroppedInput.fetch_add(1, std::memory_order_relaxed);
  }
}

} // namespace vlm
