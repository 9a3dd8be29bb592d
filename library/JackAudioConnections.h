// The connections of the program's audio ports on the JACK server, remembered while its stream plays and
// made again once the next stream has its ports, so that a restart of the stream (the server changed its
// buffer size, or Preferences applied new settings) keeps what the user connected: a recorder, a mixer, a
// DAW's inputs. The audio library's own client is out of reach, so the process's helper client (see
// JackHelper) finds the stream's ports by name and reads and makes their connections.
#pragma once

#include <optional>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;

namespace vlm {

// Threads: the UI thread. Reading the connections asks nothing of the server.
class JackAudioConnections {
public:
  // The stream's client is named streamName, or streamName-NN when that name is taken.
  explicit JackAudioConnections(std::string streamName) : mStreamName(std::move(streamName)) {}
  JackAudioConnections(const JackAudioConnections&) = delete;
  JackAudioConnections& operator=(const JackAudioConnections&) = delete;

  // Before a stream opens: the clients of that name that are there already, so that the new one can be
  // told from them.
  void BeforeOpen();
  // After the stream started: its client is the new one; the remembered connections are made again,
  // except those to the ports of a device the stream no longer plays on (the stream connected itself to
  // the one it plays on now).
  void AfterStart(const std::string& device);
  // At each check that finds the stream playing: its connections are read, and what was read at the check
  // before becomes what is remembered, since the stream kept playing after it (a stream that stopped has
  // lost its connections already, perhaps just before it was read).
  void Remember(const std::string& device);
  // Before a playing stream is closed on purpose: its connections now.
  void RememberBeforeClose(const std::string& device);

private:
  struct Connection {
    std::string ownPort; // the stream's port, without its client's name
    std::string other;   // "client:port"
    bool ownIsOutput;
    bool operator==(const Connection&) const = default;
  };

  // The helper client on the running server, or null without one. What was remembered stays when a server
  // went away, for the next server.
  jack_client_t* Client();
  // The connections of the current stream's ports; none without its client.
  std::optional<std::vector<Connection>> Read();
  void Keep(std::vector<Connection> connections, const std::string& device);

  std::string mStreamName;
  std::vector<std::string> mClientsBefore;
  std::string mStreamClient; // the current stream's client on the server, once found
  std::string mDevice;       // the device the remembered stream played on
  std::vector<Connection> mConnections;
  std::optional<std::vector<Connection>> mReading; // at the last check, not yet sure
};

} // namespace vlm
