// Lets go of what a MIDI input held once its source has gone from the server (a keyboard unplugged, its
// bridge restarted) or the input is closed: the source's note-offs never come, so its notes would sound
// for ever.
#pragma once

#include "Keel/Core/MidiMsg.h"
#include "standalone/devices/HeldInputNotes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vlm {

class HeldInputRelease;

// One input's held notes and whether its source went away. The input's client tells its going through
// SourceGone with this as the user data, so it must outlive the client.
struct HeldInput {
  HeldInputNotes notes;
  std::atomic<bool> sourceGone{false};
  HeldInputRelease* release = nullptr;
  void* owner = nullptr; // the input's owner, for its message callback
};

// Threads: Add, Remove, Abandon and Stop on the UI thread; SourceGone on a back end's notification thread,
// where it only marks the input and wakes the releasing thread; that thread, of this object's own, and
// Remove hand the messages that let go to `push`, which may take the device queues' writer lock as an input
// thread does (so Remove is never called under that lock).
class HeldInputRelease {
public:
  using Push = std::function<void(const std::vector<keel::MidiMsg>&)>;

  explicit HeldInputRelease(Push push) : mPush(std::move(push)) {}
  ~HeldInputRelease() { Stop(); }
  HeldInputRelease(const HeldInputRelease&) = delete;
  HeldInputRelease& operator=(const HeldInputRelease&) = delete;

  // A new input to watch, of that owner; the releasing thread starts with the first.
  std::shared_ptr<HeldInput> Add(void* owner);
  // The input closed on purpose (its client calls back no more): it lets go of what it held, unless the
  // releasing has stopped, and is no longer watched.
  void Remove(const HeldInput* input);
  // The input's client was let go without closing (its server died): it is no longer watched, and kept
  // alive for good, since the client may still hold it.
  void Abandon(const HeldInput* input);
  // Ends the releasing thread; nothing is released after this.
  void Stop();

  // The back end's notice that the source of the input (user data: a HeldInput) has gone.
  static void SourceGone(void* input) noexcept;

private:
  void Run();
  void Wake() noexcept;
  void ReleaseGone();
  // Pushes the messages that let go of what the input alone holds (under mLock).
  void LetGo(HeldInput& input);
  std::vector<std::shared_ptr<HeldInput>>::iterator Find(const HeldInput* input);

  Push mPush;
  std::mutex mLock; // the lists; never taken by SourceGone
  std::vector<std::shared_ptr<HeldInput>> mInputs;
  std::vector<std::shared_ptr<HeldInput>> mAbandoned;
  std::atomic<uint32_t> mWakes{0}; // counts the notices; the thread waits on it
  std::atomic<bool> mStopping{false};
  std::thread mThread;
};

} // namespace vlm
