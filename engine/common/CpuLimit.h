// The engines' fast forms share the process-wide CPU limit with the frame decoder beneath them.
#pragma once
#include "platform/cpu/CpuLimit.h"
