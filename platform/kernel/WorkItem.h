// Work items served at PASSIVE_LEVEL by a pool of kernel worker threads.
#pragma once
#include "platform/kernel/Irp.h"

struct IO_WORKITEM;
typedef IO_WORKITEM* PIO_WORKITEM;
typedef void (*PIO_WORKITEM_ROUTINE)(DEVICE_OBJECT* device, void* context);
enum WORK_QUEUE_TYPE { CriticalWorkQueue = 0, DelayedWorkQueue = 1 };

PIO_WORKITEM IoAllocateWorkItem(DEVICE_OBJECT* device);
void IoQueueWorkItem(PIO_WORKITEM item, PIO_WORKITEM_ROUTINE routine, WORK_QUEUE_TYPE queue, void* context);
void IoFreeWorkItem(PIO_WORKITEM item);

namespace qnk {
constexpr int kWorkerThreads = 4;
// Work items queued or running right now.
int WorkItemsInFlight();
}  // namespace qnk
