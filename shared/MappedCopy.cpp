#include "shared/MappedCopy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace vidlark {

namespace {

// The copy in progress on this thread, if any: where a bus error inside it jumps back to.
thread_local sigjmp_buf* activeCopy = nullptr;
struct sigaction previousAction {};

void onBusError(int signal, siginfo_t* info, void* context) {
  if (sigjmp_buf* copy = activeCopy) {
    activeCopy = nullptr;
    siglongjmp(*copy, 1);
  }
  // Not one of ours: behave as if this handler had never been installed.
  if ((previousAction.sa_flags & SA_SIGINFO) != 0 && previousAction.sa_sigaction != nullptr) {
    previousAction.sa_sigaction(signal, info, context);
  } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN &&
             previousAction.sa_handler != nullptr) {
    previousAction.sa_handler(signal);
  } else {
    // The faulting access runs again on return and now ends the process as it would have.
    std::signal(SIGBUS, SIG_DFL);
  }
}

void installHandler() {
  struct sigaction action {};
  action.sa_sigaction = &onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousAction);
}

bool copyRowsGuarded(std::uint8_t* destination, std::size_t destinationStride, const std::uint8_t* source,
                     std::size_t sourceStride, std::size_t rowBytes, std::size_t rows) {
  static std::once_flag installed;
  std::call_once(installed, installHandler);
  sigjmp_buf copy;
  // The signal mask is saved, so that SIGBUS (blocked while its handler runs) is unblocked after a jump back.
  if (sigsetjmp(copy, 1) != 0) {
    return false;
  }
  activeCopy = &copy;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (destinationStride == rowBytes && sourceStride == rowBytes) {
    std::memcpy(destination, source, rowBytes * rows);
  } else {
    for (std::size_t row = 0; row < rows; ++row) {
      std::memcpy(destination + row * destinationStride, source + row * sourceStride, rowBytes);
    }
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  activeCopy = nullptr;
  return true;
}

}  // namespace

bool copyMappedRows(std::uint8_t* destination, std::size_t destinationStride, const std::uint8_t* source,
                    std::size_t sourceStride, std::size_t rowBytes, std::size_t rows, dispatch::HelperThread* helper) {
  std::atomic<bool> copied{true};
  dispatch::inHalves(helper, rows, [&](std::size_t first, std::size_t count) {
    if (!copyRowsGuarded(destination + first * destinationStride, destinationStride, source + first * sourceStride,
                         sourceStride, rowBytes, count))
      copied = false;
  });
  return copied;
}

}  // namespace vidlark
