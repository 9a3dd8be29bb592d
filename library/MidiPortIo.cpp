// The dedicated MKS-80 MIDI input and output pair: port search by name, open, close, poll and send.
#include "library/MidiPortIo.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "common/Logger.h"

namespace {

// The open ports of the process, for the Preferences dialog; written and read on the UI thread.
std::string& ProcessInName() {
  // A function-local static, built on first use and shared by every MidiPortIo, so the last pair
  // to open or close a side sets what the dialog shows.
  static std::string name;
  return name;
}

std::string& ProcessOutName() {
  static std::string name;
  return name;
}

} // namespace

// Returns a copy, so a later open or close does not change a name the caller already holds.
std::string GetDirectMidiInPortName() {
  return ProcessInName();
}
std::string GetDirectMidiOutPortName() {
  return ProcessOutName();
}

namespace vlm {

namespace {

// Empty text counts as not all digits, so "24:" or a name ending in a space is not taken for a
// number.
bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// ALSA sequencer names end in " client:port" ("UM-ONE:UM-ONE MIDI 1 24:0"); the client number changes
// with every replug or reboot.
bool StripAlsaClientPort(std::string& name) {
  // Only the text after the last space is examined: for "UM-ONE:UM-ONE MIDI 1 24:0" that is
  // "24:0", whose colon splits it into "24" and "0", both digits.
  const std::size_t space = name.rfind(' ');
  if (space == std::string::npos)
    return false;
  const std::string_view last = std::string_view(name).substr(space + 1);
  const std::size_t colon = last.find(':');
  if (colon == std::string_view::npos || !AllDigits(last.substr(0, colon)) ||
      !AllDigits(last.substr(colon + 1)))
    return false;
  // Cuts from the space onward, leaving "UM-ONE:UM-ONE MIDI 1".
  name.erase(space);
  return true;
}

// The a2j bridge names JACK ports after the ALSA client and its number: "a2j:UM-ONE [24] (capture): ...".
bool StripA2jClientNumber(std::string& name) {
  // Tries each " [" in turn and stops at the first bracket that holds only digits: "a2j:UM-ONE
  // [24] (capture): x" loses " [24]" to become "a2j:UM-ONE (capture): x", while a " [abc]" is
  // passed over and the search goes on from the next character.
  for (std::size_t open = name.find(" ["); open != std::string::npos; open = name.find(" [", open + 1)) {
    const std::size_t close = name.find(']', open);
    if (close != std::string::npos && AllDigits(std::string_view(name).substr(open + 2, close - open - 2))) {
      name.erase(open, close + 1 - open);
      return true;
    }
  }
  return false;
}

} // namespace

std::string BasePortName(const std::string& name) {
  std::string base = name;
  // The ALSA form is tried first; the a2j form is tried only when that fails, and the plain
  // trailing number only when neither matched.
  if (StripAlsaClientPort(base) || StripA2jClientNumber(base))
    return base; // the port's own number that remains belongs to its name
  // "Port 2" becomes "Port"; "Port" and "Port 2b" come back unchanged.
  const std::size_t space = name.rfind(' ');
  if (space == std::string::npos)
    return name;
  const std::string last = name.substr(space + 1);
  if (!AllDigits(last))
    return name;
  return name.substr(0, space);
}

namespace {
// Read only by the default constructor, so changing it does not affect pairs already made.
IMidiPortBackend* gDefaultBackend = nullptr; // set by tests on the thread that makes processors

// Every live port pair, for the JACK server's going and coming back; UI thread.
std::vector<MidiPortIo*>& LivePortPairs() {
  // Raw pointers: each constructor adds its object and the destructor removes it, so the list
  // holds only live pairs.
  static std::vector<MidiPortIo*> pairs;
  return pairs;
}
} // namespace

void AbandonMidiPortClients() {
  for (MidiPortIo* io : LivePortPairs())
    io->AbandonClients();
}

void ReopenMidiPorts() {
  for (MidiPortIo* io : LivePortPairs())
    io->ReopenClients();
}

void SetDefaultMidiPortBackend(IMidiPortBackend* backend) {
  gDefaultBackend = backend;
}

// With no test back end set, the pair makes and owns an RtMidi one, which lives as long as the
// pair.
MidiPortIo::MidiPortIo() {
  if (gDefaultBackend) {
    mBackend = gDefaultBackend;
  } else {
    mOwnedBackend = CreateRtMidiPortBackend();
    mBackend = mOwnedBackend.get();
  }
  CreateClients(*mBackend);
  LivePortPairs().push_back(this);
}

MidiPortIo::MidiPortIo(IMidiPortBackend& backend) : mBackend(&backend) {
  CreateClients(backend);
  LivePortPairs().push_back(this);
}

void MidiPortIo::AbandonClients() {
  // Names are taken before the clients are let go, while IsInOpen and IsOutOpen can still ask
  // them; a side that was closed gets an empty name and is not reopened.
  mReopenInName = IsInOpen() ? mInName : std::string();
  mReopenOutName = IsOutOpen() ? mOutName : std::string();
  AbandonMidiClient(mInput);
  AbandonMidiClient(mOutput);
  mInName.clear();
  mOutName.clear();
  ProcessInName().clear();
  ProcessOutName().clear();
  GetLogger().Log("MidiPortIo: the JACK server went away; its clients are let go");
}

void MidiPortIo::ReopenClients() {
  // New clients are made only when both sides are absent; a pair that still holds either client
  // keeps it.
  if (!mInput && !mOutput)
    CreateClients(*mBackend);
  // A port whose program has not come back to the server yet is tried again at the next call.
  if (!mReopenInName.empty() && mInput && FindPort(*mInput, mReopenInName) >= 0 && OpenIn(mReopenInName))
    mReopenInName.clear();
  if (!mReopenOutName.empty() && mOutput && FindPort(*mOutput, mReopenOutName) >= 0 &&
      OpenOut(mReopenOutName))
    mReopenOutName.clear();
}

void MidiPortIo::CreateClients(IMidiPortBackend& backend) {
  // Each side has its own try block, so a failed input still leaves the output to be made, and the
  // reverse.
  try {
    mInput = backend.CreateInput();
  } catch (const std::exception& e) {
    GetLogger().Log("MidiPortIo: RtMidiIn creation FAILED: %s", e.what());
  } catch (...) {
    GetLogger().Log("MidiPortIo: RtMidiIn creation FAILED (unknown exception)");
  }
  try {
    mOutput = backend.CreateOutput();
  } catch (const std::exception& e) {
    GetLogger().Log("MidiPortIo: RtMidiOut creation FAILED: %s", e.what());
  } catch (...) {
    GetLogger().Log("MidiPortIo: RtMidiOut creation FAILED (unknown exception)");
  }
}

MidiPortIo::~MidiPortIo() {
  std::vector<MidiPortIo*>& live = LivePortPairs();
  // Leaving the list before closing means the process-wide abandon and reopen calls can no longer
  // reach this object while it is being torn down.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  CloseIn();
  CloseOut();
  // The clients' own destructors may throw (RtMidi's back ends report errors that way).
  try {
    mInput.reset();
  } catch (...) {
  }
  try {
    mOutput.reset();
  } catch (...) {
  }
}

namespace {

// A missing client, or one whose query throws, counts as closed.
bool IsOpen(IMidiPortClient* client) {
  if (!client)
    return false;
  try {
    return client->IsPortOpen();
  } catch (...) {
    return false;
  }
}

std::vector<std::string> ListPorts(IMidiPortClient* client) {
  if (!client)
    return {};
  try {
    // Names go into a local vector, so a throw partway through returns nothing rather than a
    // partial list.
    std::vector<std::string> names;
    const unsigned count = client->PortCount();
    for (unsigned i = 0; i < count; ++i) {
      std::string name = client->PortName(i);
      if (!IsOwnMidiPort(name))
        names.push_back(std::move(name));
    }
    return names;
  } catch (...) {
    return {}; // nothing partial
  }
}

} // namespace

bool MidiPortIo::IsInOpen() {
  return IsOpen(mInput.get());
}
bool MidiPortIo::IsOutOpen() {
  return IsOpen(mOutput.get());
}
std::vector<std::string> MidiPortIo::ListInputs() {
  return ListPorts(mInput.get());
}
std::vector<std::string> MidiPortIo::ListOutputs() {
  return ListPorts(mOutput.get());
}

// The program's own ports are refused before the client is asked at all.
int MidiPortIo::FindPort(IMidiPortClient& client, const std::string& name) {
  if (IsOwnMidiPort(name))
    return -1;
  try {
    const unsigned count = client.PortCount();
    // Names are stored as the exact pass goes, so the base-name pass below does not ask the client
    // again.
    std::vector<std::string> names;
    for (unsigned i = 0; i < count; ++i) {
      names.push_back(client.PortName(i));
      if (names.back() == name)
        return static_cast<int>(i);
    }
    // A device plugged into another socket comes back with another trailing number.
    const std::string base = BasePortName(name);
    int match = -1;
    int matches = 0;
    for (unsigned i = 0; i < count; ++i) {
      if (!IsOwnMidiPort(names[i]) && BasePortName(names[i]) == base) {
        match = static_cast<int>(i);
        ++matches;
      }
    }
    // No match, or two or more (say two identical devices), gives -1 rather than a guess.
    if (matches != 1)
      return -1;
    GetLogger().Log("MidiPortIo: '%s' not found, matched by base name -> port %d", name.c_str(), match);
    return match;
  } catch (...) {
    return -1;
  }
}

bool MidiPortIo::OpenIn(const std::string& name) {
  return Open(true, name);
}
bool MidiPortIo::OpenOut(const std::string& name) {
  return Open(false, name);
}
void MidiPortIo::CloseIn() {
  Close(true);
}
void MidiPortIo::CloseOut() {
  Close(false);
}

bool MidiPortIo::Open(bool input, const std::string& name) {
  // The cast gives both branches of the conditional the common base type, since the two client
  // pointers have different types.
  IMidiPortClient* client = input ? static_cast<IMidiPortClient*>(mInput.get()) : mOutput.get();
  const char* side = input ? "in" : "out";
  std::string& openName = input ? mInName : mOutName;
  std::string& processName = input ? ProcessInName() : ProcessOutName();
  if (!client) {
    GetLogger().Log("MidiPortIo[%s]: open '%s' skipped (%s unavailable)", side, name.c_str(),
                    input ? "RtMidiIn" : "RtMidiOut");
    return false;
  }
  // An empty name means "no port": the side is closed and the answer is false.
  if (name.empty()) {
    Close(input);
    return false;
  }
  if (IsOpen(client) && openName == name)
    return true;
  // The side is closed before the search, so a failed open leaves it closed rather than on the old
  // port.
  Close(input);
  const int port = FindPort(*client, name);
  if (port < 0) {
    GetLogger().Log("MidiPortIo[%s]: open '%s' FAILED (port not found)", side, name.c_str());
    return false;
  }
  try {
    client->OpenPort(static_cast<unsigned>(port), name);
  } catch (const std::exception& e) {
    GetLogger().Log("MidiPortIo[%s]: open '%s' FAILED: %s (port busy? held by DAW/other app?)", side,
                    name.c_str(), e.what());
    openName.clear();
    processName.clear();
    return false;
  } catch (...) {
    GetLogger().Log("MidiPortIo[%s]: open '%s' FAILED (unknown exception)", side, name.c_str());
    openName.clear();
    processName.clear();
    return false;
  }
  // The client's own name is stored, which after a base-name match differs from the one asked for:
  // asking for "... 24:0" and opening "... 28:0" records "... 28:0", falling back to the requested
  // name when the lookup fails or returns empty.
  std::string portName;
  try {
    portName = client->PortName(static_cast<unsigned>(port));
  } catch (...) {
  }
  openName = portName.empty() ? name : portName;
  processName = openName;
  (input ? mPollErrorLogged : mSendErrorLogged) = false;
  GetLogger().Log("MidiPortIo[%s]: opened '%s' (port %d)", side, openName.c_str(), port);
  return true;
}

void MidiPortIo::Close(bool input) {
  IMidiPortClient* client = input ? static_cast<IMidiPortClient*>(mInput.get()) : mOutput.get();
  const char* side = input ? "in" : "out";
  std::string& openName = input ? mInName : mOutName;
  // Copied before the clear, for the log lines below.
  const std::string wasName = openName;
  // The names are cleared before anything else, so the side reads as closed even when the client
  // is absent or ClosePort throws.
  openName.clear();
  (input ? ProcessInName() : ProcessOutName()).clear();
  if (!client)
    return;
  try {
    if (client->IsPortOpen()) {
      client->ClosePort();
      if (!wasName.empty())
        GetLogger().Log("MidiPortIo[%s]: closed '%s'", side, wasName.c_str());
    }
  } catch (const std::exception& e) {
    GetLogger().Log("MidiPortIo[%s]: close '%s' FAILED: %s (handle may leak!)", side, wasName.c_str(),
                    e.what());
  } catch (...) {
    GetLogger().Log("MidiPortIo[%s]: close '%s' FAILED (unknown exception, handle may leak!)", side,
                    wasName.c_str());
  }
}

bool MidiPortIo::PollIn(std::vector<std::uint8_t>& bytes) {
  // Clearing first means every false return leaves bytes empty.
  bytes.clear();
  if (!IsOpen(mInput.get()))
    return false;
  try {
    mInput->GetMessage(bytes);
    // An empty queue is not an error: GetMessage leaves bytes empty and the answer is false.
    return !bytes.empty();
  } catch (const std::exception& e) {
    if (!mPollErrorLogged)
      GetLogger().Log("MidiPortIo[in]: poll FAILED on '%s': %s (further errors suppressed)", mInName.c_str(),
                      e.what());
  } catch (...) {
    if (!mPollErrorLogged)
      GetLogger().Log("MidiPortIo[in]: poll FAILED on '%s' (unknown exception, suppressed)", mInName.c_str());
  }
  // Any exception sets the flag, so only the first failure is logged; a later successful OpenIn
  // clears it.
  mPollErrorLogged = true;
  bytes.clear();
  return false;
}

bool MidiPortIo::Send(const std::uint8_t* data, std::size_t length) {
  // A null pointer or a zero length is refused before the client is touched.
  if (!mOutput || !data || length == 0)
    return false;
  if (!IsOpen(mOutput.get()))
    return false;
  try {
    mOutput->SendMessage(data, length);
    return true;
  } catch (const std::exception& e) {
    if (!mSendErrorLogged)
      GetLogger().Log("MidiPortIo[out]: send FAILED on '%s': %s (further errors suppressed)",
                      mOutName.c_str(), e.what());
  } catch (...) {
    if (!mSendErrorLogged)
      GetLogger().Log("MidiPortIo[out]: send FAILED on '%s' (unknown exception, suppressed)",
                      mOutName.c_str());
  }
  // As for polling, only the first send failure is logged until OpenOut succeeds again.
  mSendErrorLogged = true;
  return false;
}

} // namespace vlm
