// The per-thread interrupt request level of the kernel layer.
#pragma once
#include "platform/kernel/KernelTypes.h"

KIRQL KeGetCurrentIrql();
void KeRaiseIrql(KIRQL newIrql, KIRQL* oldIrql);
void KeLowerIrql(KIRQL newIrql);
KIRQL KeRaiseIrqlToDpcLevel();
