/*
 * Narrows the caller's processors to one for an exchange and restores the saved set afterwards.
 */
#include "machine/shared_processor.h"

namespace mirald {

void SharedProcessor::join(pid_t other) {
  if (joined_) return;
  const int cpu = ::sched_getcpu();
  if (cpu < 0 || ::sched_getaffinity(0, sizeof own_, &own_) != 0 || !CPU_ISSET(cpu, &own_)) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return;
  joined_ = true;
  // Remembered only on success, so a refused binding is tried again at the next join and a
  // repeated one is skipped.
  if (cpu != others_ && ::sched_setaffinity(other, sizeof one, &one) == 0) others_ = cpu;
}

void SharedProcessor::release() {
  if (!joined_) return;
  ::sched_setaffinity(0, sizeof own_, &own_);
  joined_ = false;
}

}  // namespace mirald
