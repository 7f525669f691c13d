/*
 * Implements spin locks as one atomic word that is either kFree or kHeld, so another value shows a
 * lock that was never initialised. Acquiring raises the IRQL to DISPATCH_LEVEL before spinning,
 * and releasing unlocks before it restores the old level. The interlocked list calls wrap each
 * list change in such a lock, so the caller must not already hold it.
 */
#include "platform/kernel/SpinLock.h"

#include <sched.h>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"

namespace {
constexpr LONG_K kFree = 0x5F5F0000;
constexpr LONG_K kHeld = 0x5F5F0001;

void Spin(KSPIN_LOCK* lock) {
  for (;;) {
    LONG_K expected = kFree;
    // The strong form matters: a spurious failure would leave expected at kFree and be reported as
    // an uninitialised lock.
    if (__atomic_compare_exchange_n(lock, &expected, kHeld, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) return;
    if (expected != kHeld) {
      qnk::ReportViolation("spin lock used without KeInitializeSpinLock");
      *lock = kHeld;
      return;
    }
    sched_yield();
  }
}

void Unlock(KSPIN_LOCK* lock) {
  LONG_K expected = kHeld;
  if (!__atomic_compare_exchange_n(lock, &expected, kFree, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED))
    qnk::ReportViolation("spin lock released that was not held");
}
}  // namespace

void KeInitializeSpinLock(KSPIN_LOCK* lock) { *lock = kFree; }

void KeAcquireSpinLock(KSPIN_LOCK* lock, KIRQL* oldIrql) {
  KeRaiseIrql(DISPATCH_LEVEL, oldIrql);
  Spin(lock);
}

void KeReleaseSpinLock(KSPIN_LOCK* lock, KIRQL oldIrql) {
  Unlock(lock);
  KeLowerIrql(oldIrql);
}

void KeAcquireSpinLockAtDpcLevel(KSPIN_LOCK* lock) {
  QN_KASSERT(KeGetCurrentIrql() >= DISPATCH_LEVEL, "KeAcquireSpinLockAtDpcLevel below DISPATCH_LEVEL");
  Spin(lock);
}

void KeReleaseSpinLockFromDpcLevel(KSPIN_LOCK* lock) { Unlock(lock); }

LIST_ENTRY* ExInterlockedInsertTailList(LIST_ENTRY* head, LIST_ENTRY* entry, KSPIN_LOCK* lock) {
  KIRQL old;
  KeAcquireSpinLock(lock, &old);
  // Read before the insertion, after which Blink would be the new entry.
  LIST_ENTRY* previous = IsListEmpty(head) ? nullptr : head->Blink;
  InsertTailList(head, entry);
  KeReleaseSpinLock(lock, old);
  return previous;
}

LIST_ENTRY* ExInterlockedInsertHeadList(LIST_ENTRY* head, LIST_ENTRY* entry, KSPIN_LOCK* lock) {
  KIRQL old;
  KeAcquireSpinLock(lock, &old);
  LIST_ENTRY* previous = IsListEmpty(head) ? nullptr : head->Flink;
  entry->Flink = head->Flink;
  entry->Blink = head;
  // Must precede the next line, which overwrites head->Flink. In an empty list that neighbour is
  // head itself, so head->Blink becomes the entry.
  head->Flink->Blink = entry;
  head->Flink = entry;
  KeReleaseSpinLock(lock, old);
  return previous;
}

LIST_ENTRY* ExInterlockedRemoveHeadList(LIST_ENTRY* head, KSPIN_LOCK* lock) {
  KIRQL old;
  KeAcquireSpinLock(lock, &old);
  LIST_ENTRY* e = IsListEmpty(head) ? nullptr : RemoveHeadList(head);
  KeReleaseSpinLock(lock, old);
  return e;
}
