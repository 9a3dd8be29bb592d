// Every JACK client close of the program passes here, the audio library's own included. When the server
// tells the audio library's stream client that it shuts down, the library closes that client on a thread
// of its own at once, while the server is telling the program's other clients that clients go; libjack's
// close cancels the closing client's notification thread, and one cancelled while it takes in such news
// leaves the library's lock taken for good: every later open and close in the program then waits for
// ever. A server that is shutting down has stopped listening at its socket before it tells its clients,
// so a close that finds no server there lets the client go unclosed; libjack frees such clients itself
// when the program next opens one.
#include "library/JackClient.h"

#include <dlfcn.h>
#include <jack/jack.h>

extern "C" int jack_client_close(jack_client_t* client) {
  using Close = int (*)(jack_client_t*);
  static const Close libjackClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "jack_client_close"));
  if (!libjackClose)
    return -1;
  if (!vlm::JackServerAnswers())
    return 0;
  return libjackClose(client);
}
