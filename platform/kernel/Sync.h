// Dispatcher objects (events, semaphores), waits and delays with the kernel's contracts.
#pragma once
#include "platform/kernel/KernelTypes.h"

struct DISPATCHER_HEADER {
  LONG_K Type;
  LONG_K SignalState;
  LONG_K Limit;
  LONG_K Magic;
  void* WaitList;
};

struct KEVENT {
  DISPATCHER_HEADER Header;
};

struct KSEMAPHORE {
  DISPATCHER_HEADER Header;
};

enum EVENT_TYPE { NotificationEvent = 0, SynchronizationEvent = 1 };
enum KWAIT_REASON { Executive = 0 };
enum KPROCESSOR_MODE { KernelMode = 0, UserMode = 1 };
typedef LONG_K KPRIORITY;

void KeInitializeEvent(KEVENT* event, EVENT_TYPE type, BOOLEAN state);
LONG_K KeSetEvent(KEVENT* event, KPRIORITY increment, BOOLEAN wait);
void KeClearEvent(KEVENT* event);
LONG_K KeResetEvent(KEVENT* event);
LONG_K KeReadStateEvent(KEVENT* event);

void KeInitializeSemaphore(KSEMAPHORE* semaphore, LONG_K count, LONG_K limit);
LONG_K KeReleaseSemaphore(KSEMAPHORE* semaphore, KPRIORITY increment, LONG_K adjustment, BOOLEAN wait);
LONG_K KeReadStateSemaphore(KSEMAPHORE* semaphore);

// timeout: null = forever; negative = relative, positive = absolute (100 ns units).
NTSTATUS KeWaitForSingleObject(void* object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               LARGE_INTEGER* timeout);
NTSTATUS KeDelayExecutionThread(KPROCESSOR_MODE mode, BOOLEAN alertable, LARGE_INTEGER* interval);
void KeStallExecutionProcessor(ULONG microseconds);
// Kernel time in 100 ns units (KeQueryInterruptTime).
ULONGLONG KeQueryInterruptTime();

namespace qnk {
// Convenience: a relative interval of ms milliseconds for the calls above.
inline LARGE_INTEGER RelativeMs(LONGLONG ms) { return LARGE_INTEGER{-ms * 10000}; }
void SleepMs(LONGLONG ms);
}  // namespace qnk
