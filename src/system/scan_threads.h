// Threads that help a long scan of a text: they take no signals, so the
// program's handlers always run on its own thread, and each has a stack of
// the size asked for.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cstddef>

namespace quire {

// While it lives, threads are started with every signal blocked in them.
class ScanThreadStarter {
 public:
  explicit ScanThreadStarter(size_t stack_bytes);
  ~ScanThreadStarter();
  ScanThreadStarter(const ScanThreadStarter&) = delete;
  ScanThreadStarter& operator=(const ScanThreadStarter&) = delete;

  // Starts `main(arg)` on a thread of its own; false when none can be had.
  bool Start(void* (*main)(void*), void* arg, pthread_t* thread);

 private:
  sigset_t old_mask_;
  pthread_attr_t attributes_;
};

}  // namespace quire
