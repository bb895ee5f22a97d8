// A hook through which the application kit keeps the GUI thread's event loop running while
// a kernel call blocks it, so that other windows go on working during a wait_for_thread.
#pragma once

struct blocking_wait_hooks {
    // Called by a blocking kernel call before it blocks. Returns false when the calling thread
    // needs no event loop (the call then blocks plainly); otherwise handles events until
    // isDone(context) returns true, and returns true.
    bool (*wait)(bool (*isDone)(void* context), void* context) = nullptr;
    // Called from any thread after something such a wait may be waiting for has happened. A
    // thread that ends calls it while the kernel's thread registry is locked (so that it is
    // done before its waiter returns): it must not call the kernel's thread functions.
    void (*wake)() = nullptr;
};

// Installs the hooks (both null to remove them). Meant to be called once, at start-up.
void set_blocking_wait_hooks(const blocking_wait_hooks& hooks);
