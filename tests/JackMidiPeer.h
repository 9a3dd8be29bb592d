// Another program on the test's JACK server: a client with one MIDI output and one MIDI input, so that
// device lists have ports that are not the program's own to show beside those that are, and a test can
// play into the program and hear what it sends. Its ports come before it joins the server's cycles.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jacktest {

// The server's ports whose names match `pattern` (all, for none), as JACK names them ("client:port").
inline std::vector<std::string> Ports(jack_client_t* client, const char* pattern, const char* type,
                                      unsigned long flags = 0) {
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, pattern, type, flags)) {
    for (const char** p = ports; *p; ++p)
      names.emplace_back(*p);
    jack_free(ports);
  }
  return names;
}

// Every MIDI port on the server.
inline std::vector<std::string> MidiPorts(jack_client_t* client) {
  return Ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE);
}

// Audio output ports of programs named Velmora ("Velmora", or "Velmora-01" when the name is taken).
inline std::vector<std::string> ProgramOutputPorts(jack_client_t* client) {
  return Ports(client, "^Velmora[^:]*:outport 0$", JACK_DEFAULT_AUDIO_TYPE);
}

// True once a program output that was not among `before` is connected to the client's input port (a
// full name); retried, since a port can go again while the program settles its stream.
inline bool ConnectNewProgramOutput(jack_client_t* client, const std::string& input,
                                    const std::vector<std::string>& before) {
  for (int i = 0; i < 600; ++i) {
    for (const std::string& port : ProgramOutputPorts(client)) {
      if (std::find(before.begin(), before.end(), port) != before.end())
        continue;
      const int r = jack_connect(client, port.c_str(), input.c_str());
      if (r == 0 || r == EEXIST)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class MidiPeer {
public:
  // Opens without starting a server; Active() tells whether a server answered.
  MidiPeer(const char* clientName, const char* outputPort, const char* inputPort)
      : mClient(jack_client_open(clientName, JackNoStartServer, nullptr)) {
    if (!mClient)
      return;
    mOutputPort = jack_port_register(mClient, outputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    mInputPort = jack_port_register(mClient, inputPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(mClient, &MidiPeer::Process, this);
    mActive = jack_activate(mClient) == 0;
    mOutput = std::string(jack_get_client_name(mClient)) + ":" + outputPort;
    mInput = std::string(jack_get_client_name(mClient)) + ":" + inputPort;
  }
  ~MidiPeer() {
    if (!mClient)
      return;
    jack_deactivate(mClient);
    jack_client_close(mClient);
  }
  MidiPeer(const MidiPeer&) = delete;
  MidiPeer& operator=(const MidiPeer&) = delete;

  bool Opened() const { return mClient != nullptr; }
  bool Active() const { return mActive; }
  jack_client_t* Client() const { return mClient; }
  const std::string& Output() const { return mOutput; } // a source the program may read from
  const std::string& Input() const { return mInput; }   // a destination the program may send to

  // One JACK event at a frame of a cycle.
  struct TimedEvent {
    uint32_t frame;
    std::vector<uint8_t> bytes;
  };
  // Events for the output, each one JACK event, all at the first frame of the next cycle.
  void Send(const std::vector<std::vector<uint8_t>>& events) {
    std::vector<TimedEvent> timed;
    for (const auto& bytes : events)
      timed.push_back({0, bytes});
    SendInOneCycle(timed);
  }
  // Events for the output at their frames of the next cycle, in frame order (as JACK takes them).
  void SendInOneCycle(const std::vector<TimedEvent>& events) {
    std::lock_guard<std::mutex> lock(mLock);
    mOutgoing.insert(mOutgoing.end(), events.begin(), events.end());
  }

  // The server's frame time of the cycle in which the events sent last went out, and how many cycles
  // have sent events so far (so a caller can wait for its own to go).
  jack_nframes_t SentCycleFrame() const { return mSentCycleFrame.load(); }
  uint64_t SendingCycles() const { return mSendingCycles.load(); }
  // Events the port's buffer had no room for.
  uint64_t Unwritten() const { return mUnwritten.load(); }

  // The oldest event that came in at the input into bytes; false when none waits.
  bool Receive(std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mIncoming.empty())
      return false;
    bytes = std::move(mIncoming.front());
    mIncoming.pop_front();
    return true;
  }

private:
  static int Process(jack_nframes_t frames, void* self) {
    auto* peer = static_cast<MidiPeer*>(self);
    void* buffer = jack_port_get_buffer(peer->mOutputPort, frames);
    jack_midi_clear_buffer(buffer);
    void* input = jack_port_get_buffer(peer->mInputPort, frames);
    // The test thread holds the lock only briefly; a real-time client would use a ring.
    std::lock_guard<std::mutex> lock(peer->mLock);
    for (const TimedEvent& event : peer->mOutgoing)
      if (jack_midi_event_write(buffer, event.frame, event.bytes.data(), event.bytes.size()) != 0)
        ++peer->mUnwritten;
    if (!peer->mOutgoing.empty()) {
      peer->mSentCycleFrame.store(jack_last_frame_time(peer->mClient));
      ++peer->mSendingCycles;
    }
    peer->mOutgoing.clear();
    for (uint32_t i = 0, n = jack_midi_get_event_count(input); i < n; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, input, i) == 0)
        peer->mIncoming.emplace_back(event.buffer, event.buffer + event.size);
    }
    return 0;
  }

  jack_client_t* mClient;
  jack_port_t* mOutputPort = nullptr;
  jack_port_t* mInputPort = nullptr;
  std::mutex mLock;
  std::vector<TimedEvent> mOutgoing;
  std::deque<std::vector<uint8_t>> mIncoming;
  bool mActive = false;
  std::string mOutput, mInput;
  std::atomic<jack_nframes_t> mSentCycleFrame{0};
  std::atomic<uint64_t> mSendingCycles{0};
  std::atomic<uint64_t> mUnwritten{0};
};

} // namespace jacktest
