// Kernel timers and deferred procedure calls; DPCs run at DISPATCH_LEVEL on the DPC thread.
#pragma once
#include "platform/kernel/KernelTypes.h"

struct KDPC;
typedef void (*PKDEFERRED_ROUTINE)(KDPC* dpc, void* context, void* argument1, void* argument2);

struct KDPC {
  PKDEFERRED_ROUTINE DeferredRoutine;
  void* DeferredContext;
  void* Argument1;
  void* Argument2;
  BOOLEAN Queued;
  KDPC* Next;
};

struct KTIMER {
  LONGLONG DueTime;
  LONG_K Period;
  KDPC* Dpc;
  BOOLEAN Inserted;
  LONG_K SignalState;
  KTIMER* Next;
};

void KeInitializeDpc(KDPC* dpc, PKDEFERRED_ROUTINE routine, void* context);
BOOLEAN KeInsertQueueDpc(KDPC* dpc, void* argument1, void* argument2);
void KeInitializeTimer(KTIMER* timer);
// dueTime negative = relative (100 ns), positive = absolute. Returns whether it was already set.
BOOLEAN KeSetTimer(KTIMER* timer, LARGE_INTEGER dueTime, KDPC* dpc);
BOOLEAN KeSetTimerEx(KTIMER* timer, LARGE_INTEGER dueTime, LONG_K periodMs, KDPC* dpc);
BOOLEAN KeCancelTimer(KTIMER* timer);
// Waits until no DPC is running (so that a cancelled timer's routine has finished).
void KeFlushQueuedDpcs();
