/*
 * Tracks the interrupt request level separately for each thread, starting at PASSIVE_LEVEL; a
 * change in the wrong direction is reported but still takes effect.
 */
#include "platform/kernel/Irql.h"

#include "platform/kernel/KernelChecks.h"

namespace {
thread_local KIRQL tIrql = PASSIVE_LEVEL;
}

KIRQL KeGetCurrentIrql() { return tIrql; }

void KeRaiseIrql(KIRQL newIrql, KIRQL* oldIrql) {
  QN_KASSERT(newIrql >= tIrql, "KeRaiseIrql to a lower level");
  *oldIrql = tIrql;
  tIrql = newIrql;
}

void KeLowerIrql(KIRQL newIrql) {
  QN_KASSERT(newIrql <= tIrql, "KeLowerIrql to a higher level");
  tIrql = newIrql;
}

KIRQL KeRaiseIrqlToDpcLevel() {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  return old;
}
