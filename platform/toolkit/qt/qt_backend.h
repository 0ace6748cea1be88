#pragma once
// The windowed backend of the toolkit over Qt 6 Widgets, in its own library (libkvtk_qt.so)
// that the host program loads when windows are to be seen. Qt runs on a GUI thread of its own
// beside the window procedures' threads: it only mirrors their models from queued notices and
// posts what the user does back to the owning window.
#include <cstdint>
#include <functional>
#include <string>

#include "common/export.h"

class QWidget;

namespace kv::tk::qt {

// Starts the GUI thread and makes this the toolkit's backend; false with the reason when there
// is no display to show windows on.
KV_EXPORT bool Start(std::string& error);
// Brings back the headless backend and ends the GUI thread. Call when no window is open.
KV_EXPORT void Stop();
KV_EXPORT bool Running();

// Runs fn on the GUI thread and waits for it: for a program that checks or drives the widgets
// (tests, pictures). Never from the GUI thread, nor from a window procedure waiting on it.
KV_EXPORT void RunOnGui(const std::function<void()>& fn);

// The GUI thread only: the widget that shows a window (nullptr when none) and one control of it.
KV_EXPORT QWidget* WindowWidget(int32_t handle);
KV_EXPORT QWidget* ControlWidget(int32_t handle, int ctl);
// The newest window shown, nullptr when none is.
KV_EXPORT QWidget* TopWindow();
KV_EXPORT int32_t TopWindowHandle();
// Notices queued for the GUI thread and not yet applied.
KV_EXPORT int PendingNotices();

}  // namespace kv::tk::qt

// What the host program finds with dlsym: 0 when started, else 1 with the reason in error.
extern "C" KV_EXPORT int kvtk_qt_start(char* error, int size);
extern "C" KV_EXPORT void kvtk_qt_stop(void);
