#pragma once
// Runs the bands of a piece of work (rows of a picture) side by side on helper threads that
// live as long as the program, instead of threads started and joined for every picture.
//
// Starting and joining a thread costs a system call, a stack and a wake-up each time; on a
// virtual machine under load three of them took 0.8 to 3 ms, more than the packing of a
// 1080p frame they were to share (a pooled helper woken the same way, about 0.1 ms). A movie
// frame packed and converted on two threads paid that twice a frame.
//
// The calling thread takes bands too, from the same counter as the helpers: it never waits for
// a helper that has not begun, only for bands already under way. So several threads may run
// work at once (the movie's loader and the drawing thread), and a call made while every
// helper is busy, before the helpers start or after they stopped still does all its bands.
#include <cstdint>
#include <functional>

#include "system/unique_function.h"

namespace System {

// Calls work(band) once for each band in [0, bands) and returns when every call has
// returned, at most `threads` of them at once (the calling thread included; 0 counts as 1).
// An exception from a band is thrown here once every started band has ended; bands not yet
// begun are then skipped.
void runBands(uint32_t bands, unsigned threads, const std::function<void(uint32_t)>& work);

// Runs a task on a helper when one is free, after the bands offered before it, for work done
// ahead of a need (memory filled in before it is asked for). Returns at once: true when the
// task was queued; false when it is dropped unrun, because there is no helper, the program is
// ending, or a few tasks are already waiting (background work must not starve the bands). The
// task owns what it touches. One that throws is logged and forgotten; tasks still waiting
// when the program ends are dropped unrun.
bool runInBackground(UniqueFunction<void()> task);

}  // namespace System
