#pragma once

// Work handed to the main thread, run at the start of every frame tick (also while the game itself
// is paused, as a phone's run loop keeps delivering events then).
//   posted functions: from any thread, each run once, in posting order, in the next tick;
//   pumps: registered on the main thread and run every tick before the posted functions (the
//          network transport's poll is one).
using MainQueueFn = void (*)(void* pUser);

// Any thread. Functions posted while a tick runs them wait for the next tick.
void MainQueue_Post(MainQueueFn pfn, void* pUser);

// Main thread. False when the pump table is full; a pump already registered is not added twice.
bool MainQueue_AddPump(MainQueueFn pfn, void* pUser);
void MainQueue_RemovePump(MainQueueFn pfn, void* pUser);

// Main thread: the pumps, then the functions posted before this call. Allocates nothing when
// nothing was posted.
void MainQueue_RunTick();

// Whether the caller runs on the main thread (the process's first thread).
bool MainQueue_IsMainThread();
