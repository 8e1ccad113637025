// What the event loop reports to the app's run-event callback and to every service.
#pragma once

#include <string>

namespace weft {

enum class RunEventKind {
  Ready,          // the loop runs; the setup hook has just run
  ExitRequested,  // an exit was asked for (AppHandle::exit, or the last window closed)
  Exit,           // the loop is about to end: the app first, then the services clean up; the process ends after
  WindowEvent,
};

enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused };

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  int exit_code = 0;                                        // ExitRequested, Exit
  std::string window_label;                                 // WindowEvent
  WindowEventKind window_event = WindowEventKind::Focused;  // WindowEvent
};

}  // namespace weft
