// Spin locks, interlocked list operations and interlocked arithmetic.
#pragma once
#include "platform/kernel/KernelTypes.h"

// Holds the lock state itself, so it needs KeInitializeSpinLock before its first use.
typedef volatile LONG_K KSPIN_LOCK;

void KeInitializeSpinLock(KSPIN_LOCK* lock);
void KeAcquireSpinLock(KSPIN_LOCK* lock, KIRQL* oldIrql);
void KeReleaseSpinLock(KSPIN_LOCK* lock, KIRQL oldIrql);
// For callers already at DISPATCH_LEVEL or above; no old level is saved, so release with
// KeReleaseSpinLockFromDpcLevel.
void KeAcquireSpinLockAtDpcLevel(KSPIN_LOCK* lock);
void KeReleaseSpinLockFromDpcLevel(KSPIN_LOCK* lock);

LIST_ENTRY* ExInterlockedInsertTailList(LIST_ENTRY* head, LIST_ENTRY* entry, KSPIN_LOCK* lock);
LIST_ENTRY* ExInterlockedInsertHeadList(LIST_ENTRY* head, LIST_ENTRY* entry, KSPIN_LOCK* lock);
LIST_ENTRY* ExInterlockedRemoveHeadList(LIST_ENTRY* head, KSPIN_LOCK* lock);

// Increment, decrement and add return the new value: a count going from 1 to 0 returns 0.
inline LONG_K InterlockedIncrement(volatile LONG_K* v) { return __atomic_add_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline LONG_K InterlockedDecrement(volatile LONG_K* v) { return __atomic_sub_fetch(v, 1, __ATOMIC_SEQ_CST); }
inline LONG_K InterlockedAdd(volatile LONG_K* v, LONG_K x) { return __atomic_add_fetch(v, x, __ATOMIC_SEQ_CST); }
inline LONG_K InterlockedExchange(volatile LONG_K* v, LONG_K x) { return __atomic_exchange_n(v, x, __ATOMIC_SEQ_CST); }
inline LONG_K InterlockedCompareExchange(volatile LONG_K* v, LONG_K exchange, LONG_K comparand) {
  // On failure the builtin stores the current value in comparand; on success comparand already
  // equals the old value. So the old value is returned either way: with *v at 5, comparand 3
  // returns 5 and leaves *v alone.
  __atomic_compare_exchange_n(v, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
// Or and And return the value from before the change: 4 or-ed with 1 returns 4 and stores 5.
inline LONG_K InterlockedOr(volatile LONG_K* v, LONG_K x) { return __atomic_fetch_or(v, x, __ATOMIC_SEQ_CST); }
inline LONG_K InterlockedAnd(volatile LONG_K* v, LONG_K x) { return __atomic_fetch_and(v, x, __ATOMIC_SEQ_CST); }
inline LONG_K InterlockedRead(volatile LONG_K* v) { return __atomic_load_n(v, __ATOMIC_SEQ_CST); }
