// What tests make the platform do in place of the system: interrupts that no
// console delivered. Only tests include this header; the programs never call
// it.
#ifndef ROAD2TRK_PLATFORM_PLATFORM_TESTING_H_
#define ROAD2TRK_PLATFORM_PLATFORM_TESTING_H_

#include "platform/platform.h"

namespace platform {

// Records an interrupt as the console would deliver it: PendingInterrupt()
// gives it from then on (the first one stays when one is pending already).
void DeliverInterrupt(Interrupt event);
// Forgets a delivered interrupt.
void ClearInterrupt();

}  // namespace platform

#endif  // ROAD2TRK_PLATFORM_PLATFORM_TESTING_H_
