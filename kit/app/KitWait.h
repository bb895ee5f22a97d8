// Kit-private helpers for calls that block, shared by the kit's blocking operations (alerts,
// pop-up menus, waits for replies and for threads). They keep the threading model's promise:
// a looper that blocks on the GUI thread keeps its own messages waiting while every other
// looper, and painting, goes on.
#pragma once

#include <OS.h>
#include <SupportDefs.h>

#include <functional>

// True on the thread that runs the loopers (the thread that built the application).
bool kit_is_gui_thread();

// Waits while pending() returns true. On the GUI thread it runs a nested event loop in which
// the other loopers go on working; the looper whose message is being handled receives
// nothing until the wait ends, and the looper lock taken by the GUI thread is released
// meanwhile, so a worker may Lock() a looper during the wait. pending is checked again after
// every event and at least every few milliseconds; wake it sooner with kit_wake_waiters().
// Elsewhere it sleeps between checks. With a timeout (microseconds), gives up and returns
// B_TIMED_OUT; else B_OK once pending() is false.
status_t kit_wait_while(const std::function<bool()>& pending, bigtime_t timeout = -1);

// Makes waits in kit_wait_while check their condition now (callable from any thread).
void kit_wake_waiters();

// Runs work on the GUI thread (under the kit lock) and returns when it has run. Called on
// the GUI thread it runs work at once (a queued call to itself would never return). From a
// worker the call waits until the GUI thread takes it, between messages or inside a nested
// wait, and gives back every level of the kit lock it holds meanwhile: only for calls that
// wait by nature or must return what only Qt knows. Calls that return nothing post their Qt
// side instead and never wait.
void kit_run_on_gui_thread(const std::function<void()>& work);

// wait_for_thread that keeps the GUI thread's other loopers working while it waits.
status_t kit_wait_for_thread(thread_id thread, status_t* exitValue);
