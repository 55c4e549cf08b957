// The runner and the child that runs its engine take turns: one waits
// while the other works. On two processors each hand-over wakes the other
// one from idle (some 100 us under a hypervisor); on one it is a switch. So
// for an exchange both are bound to the processor the caller is on, and
// the caller gets its own set of processors back before it waits for
// anything else.
#pragma once

#include <sched.h>
#include <sys/types.h>

namespace mirald {

class SharedProcessor {
 public:
  // Binds the calling thread and process `other` to the processor the
  // thread runs on. Where the kernel refuses, nothing is bound.
  void join(pid_t other);
  // Gives the calling thread back the processors it had before join().
  void release();

 private:
  cpu_set_t own_{};
  bool joined_ = false;
  int others_ = -1;  // the processor `other` was last bound to
};

}  // namespace mirald
