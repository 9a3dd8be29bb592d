// Preloaded into the program by the factory preset test: the process dies (SIGKILL, which nothing can
// catch) halfway through the bytes of the Nth file it opens for writing under the preset library, as a
// power cut or an OOM kill would end it.
//   VLM_KILL_LIBRARY  the library folder ("<documents>/Velmora")
//   VLM_KILL_AT_OPEN  which opening for writing under it dies (1 = the first)
// Both the stdio calls and the plain system calls are wrapped: stdio inside the C library calls the
// system through names that a preloaded library cannot replace.
#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Plain values, set by the constructor below: nothing here waits for a dynamic initialiser, which might
// run after it.
const char* gLibrary = nullptr;
std::size_t gLibraryLength = 0;
int gKillAt = 0;
std::atomic<int> gOpenings{0};
std::atomic<int> gVictimFd{-1};
std::atomic<FILE*> gVictimFile{nullptr};

template <class F> F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void ReadSettings() {
  gLibrary = std::getenv("VLM_KILL_LIBRARY");
  gLibraryLength = gLibrary ? std::strlen(gLibrary) : 0;
  if (const char* at = std::getenv("VLM_KILL_AT_OPEN"))
    gKillAt = std::atoi(at);
  // The browser's helper processes are no part of the test.
  ::unsetenv("LD_PRELOAD");
}

bool UnderLibrary(const char* path) {
  return gLibraryLength > 0 && path && std::strncmp(path, gLibrary, gLibraryLength) == 0 &&
         path[gLibraryLength] == '/';
}

// Counts an opening for writing under the library; true when it is the one that dies.
bool IsVictim(const char* path, bool writing) {
  return writing && UnderLibrary(path) && gOpenings.fetch_add(1) + 1 == gKillAt;
}

int NoteOpen(const char* path, int flags, int fd) {
  if (fd >= 0 && IsVictim(path, (flags & O_ACCMODE) != O_RDONLY))
    gVictimFd = fd;
  return fd;
}

FILE* NoteFopen(const char* path, const char* mode, FILE* file) {
  if (file && IsVictim(path, std::strpbrk(mode, "wa+") != nullptr))
    gVictimFile = file;
  return file;
}

[[noreturn]] void Die() {
  ::kill(::getpid(), SIGKILL);
  std::abort(); // not reached
}

mode_t ModeArgument(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  return NoteOpen(path, flags, next(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  return NoteOpen(path, flags, next(path, flags, mode));
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  return NoteOpen(path, flags, next(dir, path, flags, mode));
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  return NoteOpen(path, flags, next(dir, path, flags, mode));
}

FILE* fopen(const char* path, const char* mode) {
  static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen");
  return NoteFopen(path, mode, next(path, mode));
}

FILE* fopen64(const char* path, const char* mode) {
  static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen64");
  return NoteFopen(path, mode, next(path, mode));
}

ssize_t write(int fd, const void* data, size_t size) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd < 0 || fd != gVictimFd.load())
    return next(fd, data, size);
  next(fd, data, size / 2);
  Die();
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* file) {
  static const auto next = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (file != gVictimFile.load())
    return next(data, size, count, file);
  next(data, 1, size * count / 2, file);
  std::fflush(file);
  Die();
}

} // extern "C"
