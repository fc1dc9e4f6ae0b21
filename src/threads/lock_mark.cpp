/*
 * Keeps one counter per thread, zero at first, shared by reference.
 */
#include "threads/lock_mark.hpp"

namespace kelpmoor_lib::threads {

int& held_program_locks() {
    thread_local int count = 0;
    return count;
}

}  // namespace kelpmoor_lib::threads
