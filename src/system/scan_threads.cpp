#include "system/scan_threads.h"

namespace quire {

ScanThreadStarter::ScanThreadStarter(size_t stack_bytes) {
  // A thread takes the mask of the thread that starts it.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old_mask_);
  pthread_attr_init(&attributes_);
  pthread_attr_setstacksize(&attributes_, stack_bytes);
}

ScanThreadStarter::~ScanThreadStarter() {
  pthread_attr_destroy(&attributes_);
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

bool ScanThreadStarter::Start(void* (*main)(void*), void* arg, pthread_t* thread) {
  return pthread_create(thread, &attributes_, main, arg) == 0;
}

}  // namespace quire
