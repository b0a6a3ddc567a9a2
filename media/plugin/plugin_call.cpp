#include "media/plugin/plugin_call.h"

#include <setjmp.h>
#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <mutex>

namespace Plugin {
namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kFaultSignalCount = sizeof kFaultSignals / sizeof kFaultSignals[0];

// One guarded call on this thread. Written by the signal handler, read after the jump back.
struct GuardFrame {
  sigjmp_buf jump;
  GuardFrame* previous = nullptr;
  volatile sig_atomic_t signal = 0;
  const void* volatile address = nullptr;
};

thread_local GuardFrame* tGuard = nullptr;

// The handlers ours displaced, one list per fault signal, oldest first: the one there at the
// first install, then each handler that displaced ours since and that ours displaced back.
// The newest gets a fault outside a guarded call; when that handler chains back to ours (it
// recorded ours as the one before it), the fault goes on to the next older one, so the
// chain ends instead of going round.
//
// The lists only grow, under gInstallMutex: a record is complete before `count` publishes it
// and is never written again, so the handler reads it without the lock (which it could not
// take: the faulting thread may be the one holding it). Past kChainLimit handlers, newer
// ones are not recorded.
constexpr int kChainLimit = 16;

struct HandlerChain {
  struct sigaction actions[kChainLimit];
  std::atomic<int> count{0};
};

HandlerChain gPrevious[kFaultSignalCount];

static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

// How many times the fault this thread is handling outside a guarded call came back to our
// handler through the handlers it was forwarded to.
thread_local volatile sig_atomic_t tForwardDepth = 0;

HandlerChain* chainOf(int signal) {
  for (int i = 0; i < kFaultSignalCount; ++i)
    if (kFaultSignals[i] == signal) return &gPrevious[i];
  return nullptr;
}

// The handler a fault goes on to after coming back `depth` times; null past the oldest.
const struct sigaction* previousAction(int signal, int depth) {
  const HandlerChain* chain = chainOf(signal);
  if (!chain) return nullptr;
  const int index = chain->count.load(std::memory_order_acquire) - 1 - depth;
  return index >= 0 ? &chain->actions[index] : nullptr;
}

// The address of the faulting instruction: it names the module that crashed. The data
// address the fault was about is of no use for that.
const void* faultingInstruction(const siginfo_t* info, void* context) {
  const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  if (user) return reinterpret_cast<const void*>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  if (user) return reinterpret_cast<const void*>(user->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  if (user) return reinterpret_cast<const void*>(user->uc_mcontext.pc);
#endif
  return info ? info->si_addr : nullptr;
}

// Hands a signal that is not ours to the handler before us (or, when it came back from
// there, to the one before that). A default or ignored action, or the end of the list, puts
// the default action back, and the fault happens again when the handler returns (a fault
// re-executes its instruction; a sent signal is raised anew), so the program ends as it
// would have.
void forward(int signal, siginfo_t* info, void* context) {
  const int depth = tForwardDepth;
  const struct sigaction* previous = previousAction(signal, depth);
  const bool withInfo = previous && (previous->sa_flags & SA_SIGINFO) && previous->sa_sigaction;
  const bool plain = previous && !(previous->sa_flags & SA_SIGINFO) &&
                     previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN;
  if (withInfo || plain) {
    tForwardDepth = depth + 1;
    if (withInfo)
      previous->sa_sigaction(signal, info, context);
    else
      previous->sa_handler(signal);
    tForwardDepth = depth;
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  if (!info || info->si_code <= 0) ::raise(signal);
}

// Runs on the faulting thread, possibly on its alternate signal stack (a plug-in that
// overflowed its stack); it only reads and writes this thread's guard and jumps.
void onFault(int signal, siginfo_t* info, void* context) {
  GuardFrame* frame = tGuard;
  // si_code > 0: raised by the processor for this thread's own instruction, not sent.
  if (frame && info && info->si_code > 0) {
    frame->signal = signal;
    frame->address = faultingInstruction(info, context);
    siglongjmp(frame->jump, 1);
  }
  forward(signal, info, context);
}

bool isOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == onFault;
}

bool sameHandler(const struct sigaction& a, const struct sigaction& b) {
  if ((a.sa_flags & SA_SIGINFO) != (b.sa_flags & SA_SIGINFO)) return false;
  return (a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction
                                   : a.sa_handler == b.sa_handler;
}

std::mutex gInstallMutex;

// Puts the handler in place before each guarded call, and back in place when something
// installed its own since (a library that sets up crash reporting when it is first used):
// otherwise whether a plug-in's crash is caught would depend on what ran before. The handler
// that displaced ours becomes the one that faults outside a guarded call go on to.
void installHandler() {
  const std::lock_guard lock(gInstallMutex);
  struct sigaction action {};
  action.sa_sigaction = onFault;
  // No deferral: a fault inside a guarded call's handler chain must still be caught; the
  // alternate stack, where a thread has one, lets a stack overflow be caught too.
  action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFaultSignalCount; ++i) {
    struct sigaction current {};
    ::sigaction(kFaultSignals[i], nullptr, &current);
    if (isOurs(current)) continue;
    // Recorded before ours can run and look for it; a handler that put itself back in
    // place again is already the newest.
    HandlerChain& chain = gPrevious[i];
    const int count = chain.count.load(std::memory_order_relaxed);
    if (count < kChainLimit && (count == 0 || !sameHandler(chain.actions[count - 1], current))) {
      chain.actions[count] = current;
      chain.count.store(count + 1, std::memory_order_release);
    }
    ::sigaction(kFaultSignals[i], &action, nullptr);
  }
}

}  // namespace

namespace PluginCallDetail {

bool runGuarded(void (*body)(void*), void* context, System::StructuredExceptionReport& report) {
  installHandler();
  // Outside any signal handler: a handler that left a forwarded fault by a jump of its own
  // does not shorten the list for this thread's next fault.
  tForwardDepth = 0;
  GuardFrame frame;
  frame.previous = tGuard;
  // The signal mask is saved and put back by the jump: a plug-in that blocked signals does
  // not leave this thread with them blocked.
  if (sigsetjmp(frame.jump, 1) == 0) {
    tGuard = &frame;
    try {
      body(context);
    } catch (...) {
      tGuard = frame.previous;
      throw;
    }
    tGuard = frame.previous;
    return true;
  }
  tGuard = frame.previous;
  System::getExceptionModule(frame.address, static_cast<uint32_t>(frame.signal), report);
  return false;
}

}  // namespace PluginCallDetail

PluginCallbackScope::PluginCallbackScope() : saved_(tGuard) { tGuard = nullptr; }

PluginCallbackScope::~PluginCallbackScope() { tGuard = static_cast<GuardFrame*>(saved_); }

}  // namespace Plugin
