/*
 * Keeps a library's own error and settings objects and the pointers to the current ones, which
 * start at its own, move to the host's in Adopt and become null in Unload. Apart from that, it
 * keeps a list per thread of actions to run when the thread ends.
 */
#include "devices/module/library_objects.h"

#include <vector>

namespace kv::scan {

LibraryObjects::LibraryObjects() {
  currentSettings_.store(&ownSettings_, std::memory_order_release);
  currentError_.store(&ownError_, std::memory_order_release);
  fuzzy_.Init();
  fuzzy_.SetOption(1, 1);
  fuzzy_.SetOption(2, 0);
  XTOOLTIP().Init(Glo().TOOLTIPTYPE, kTooltipTitle, 1);
}

LibraryObjects::~LibraryObjects() { Unload(); }

void LibraryObjects::Adopt(ErrorClass* error, IniClass* settings) {
  ownSettings_.Init(Glo().PATH_INI);
  // A null argument leaves the current object in place.
  if (error) currentError_.store(error, std::memory_order_release);
  if (settings) currentSettings_.store(settings, std::memory_order_release);
}

void LibraryObjects::Unload() {
  // Only the first call passes, so the destructor does nothing after an explicit Unload.
  if (unloaded_.exchange(true)) return;
  XTOOLTIP().Kill();
  fuzzy_.Kill();
  ownSettings_.Kill();
  currentSettings_.store(nullptr, std::memory_order_release);
  currentError_.store(nullptr, std::memory_order_release);
}

ThreadErrorStatus::ThreadErrorStatus(ErrorClass& own) { own.AddErrorStatus(status_); }

namespace {

struct ThreadEndActions {
  std::vector<std::function<void()>> actions;
  ~ThreadEndActions() {
    // The action registered last runs first, as with destructors.
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
      try {
        (*it)();
      } catch (...) {
        // A thread that ends has nobody to tell.
      }
    }
  }
};

ThreadEndActions& ThisThreadEnd() {
  thread_local ThreadEndActions actions;
  return actions;
}

}  // namespace

void AtThreadEnd(std::function<void()> action) {
  if (action) ThisThreadEnd().actions.push_back(std::move(action));
}

}  // namespace kv::scan
