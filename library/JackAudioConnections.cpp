// Remembering and remaking the connections of the stream's audio ports.
#include "library/JackAudioConnections.h"

#include "common/Logger.h"
#include "library/JackClient.h"
#include "library/JackMidiPorts.h"

#include <jack/jack.h>

#include <algorithm>

namespace vlm {
namespace {

std::string ClientOf(const std::string& port) {
  return port.substr(0, port.find(':'));
}

// The clients named streamName or streamName-NN that have audio ports, in the server's order.
std::vector<std::string> StreamClients(jack_client_t* client, const std::string& streamName) {
  std::vector<std::string> clients;
  // A client has several audio ports, so each one is listed once. With streamName S, "S" and
  // "S-02" match, but "S-", "S-x2" and "S2" do not.
  for (const std::string& port : TakeJackNames(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0))) {
    std::string name = ClientOf(port);
    const bool named = name == streamName ||
                       (name.rfind(streamName + "-", 0) == 0 && name.size() > streamName.size() + 1 &&
                        name.find_first_not_of("0123456789", streamName.size() + 1) == std::string::npos);
    if (named && std::find(clients.begin(), clients.end(), name) == clients.end())
      clients.push_back(std::move(name));
  }
  return clients;
}

} // namespace

jack_client_t* JackAudioConnections::Client() {
  const JackHelper helper = TheJackHelper();
  return helper.Usable() ? helper.client : nullptr;
}

// Only the per-stream state is reset: mConnections and mDevice outlive the stream so that
// AfterStart can make them again.
void JackAudioConnections::BeforeOpen() {
  mStreamClient.clear();
  mReading.reset();
  mClientsBefore.clear();
  if (jack_client_t* client = Client())
    mClientsBefore = StreamClients(client, mStreamName);
}

void JackAudioConnections::AfterStart(const std::string& device) {
  jack_client_t* client = Client();
  if (!client)
    return;
  // A client that was not there before the open is taken as the new stream's; if several are new,
  // the last in the server's order wins.
  for (const std::string& name : StreamClients(client, mStreamName))
    if (std::find(mClientsBefore.begin(), mClientsBefore.end(), name) == mClientsBefore.end())
      mStreamClient = name;
  if (mStreamClient.empty() || mConnections.empty())
    return;
  int made = 0;
  for (const Connection& c : mConnections) {
    // When the device changed, connections to the old device's client are skipped; the comparison
    // is between that client's name and the stored device string.
    if (device != mDevice && ClientOf(c.other) == mDevice)
      continue;
    const std::string own = mStreamClient + ":" + c.ownPort;
    // Already there (the stream's own connection to its device) or gone with its program: either is fine.
    const int result = c.ownIsOutput ? jack_connect(client, own.c_str(), c.other.c_str())
                                     : jack_connect(client, c.other.c_str(), own.c_str());
    // Only connections that jack_connect reports made are counted, so the log may show fewer than
    // were remembered.
    made += result == 0 ? 1 : 0;
  }
  GetLogger().Log("JACK ports: %d of %zu connections of the stream made again", made, mConnections.size());
}

void JackAudioConnections::Remember(const std::string& device) {
  // What was read at the check before is sure now: the stream kept playing after it.
  if (mReading)
    Keep(std::move(*mReading), device);
  // A null reading (no client found, or none of its ports) leaves what is remembered untouched
  // until a later check reads one.
  mReading = Read();
}

void JackAudioConnections::RememberBeforeClose(const std::string& device) {
  // The pending reading is dropped, since the reading taken now replaces it.
  mReading.reset();
  if (std::optional<std::vector<Connection>> now = Read())
    Keep(std::move(*now), device);
}

void JackAudioConnections::Keep(std::vector<Connection> connections, const std::string& device) {
  mDevice = device;
  // mDevice is updated even when the list is unchanged; an equal list is neither stored again nor
  // logged.
  if (connections == mConnections)
    return;
  mConnections = std::move(connections);
  std::string list;
  for (const Connection& c : mConnections)
    list += (list.empty() ? "" : ", ") + c.ownPort + (c.ownIsOutput ? " > " : " < ") + c.other;
  GetLogger().Log("JACK ports: the stream's connections remembered: %s",
                  list.empty() ? "none" : list.c_str());
}

std::optional<std::vector<JackAudioConnections::Connection>> JackAudioConnections::Read() {
  // nullopt means no stream to read: the stream's client is unknown, there is no usable helper, or
  // no port carries the prefix. An empty vector is a stream with no connections, which Keep stores
  // and logs as "none".
  jack_client_t* client = mStreamClient.empty() ? nullptr : Client();
  if (!client)
    return std::nullopt;
  const std::string prefix = mStreamClient + ":";
  std::vector<Connection> connections;
  bool found = false;
  for (const std::string& name : TakeJackNames(jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0))) {
    if (name.rfind(prefix, 0) != 0)
      continue;
    jack_port_t* port = jack_port_by_name(client, name.c_str());
    if (!port)
      continue;
    found = true;
    // The connection's direction follows the port's flag: an output port is the source of each of
    // its connections, an input port their destination.
    const bool output = (jack_port_flags(port) & JackPortIsOutput) != 0;
    for (std::string& other : TakeJackNames(jack_port_get_all_connections(client, port)))
      connections.push_back({name.substr(prefix.size()), std::move(other), output});
  }
  if (!found)
    return std::nullopt;
  return connections;
}

} // namespace vlm
