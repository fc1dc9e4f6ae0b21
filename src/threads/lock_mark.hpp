#pragma once
// Program locks and the main loop: a thread that holds a program lock must never wait for the
// main loop (a main-loop command may take the same lock). Code holding such a lock marks its
// thread, and what waits for the main loop checks the mark in debug builds.

namespace kelpmoor_lib::threads {

// How many program locks the calling thread holds.
int& held_program_locks();

// Marks the calling thread as holding a program lock while it lives.
class HeldLockMark {
  public:
    HeldLockMark() { ++held_program_locks(); }
    ~HeldLockMark() { --held_program_locks(); }
    HeldLockMark(const HeldLockMark&) = delete;
    HeldLockMark& operator=(const HeldLockMark&) = delete;
};

}  // namespace kelpmoor_lib::threads
