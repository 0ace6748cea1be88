// The error objects, the host globals and request words, the tooltip and help objects, and
// the data library's module entry points.
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "common/krvrun.h"
#include "common/temra.h"

namespace kv {

// ---- error objects ----

namespace {

// Procedure names per thread, shared by an error object and the status objects bound to it.
struct ProcedureNames {
  // Needed because a thread that ends removes its entry from here, while others may be reading or
  // setting theirs.
  std::mutex mutex;
  std::unordered_map<std::thread::id, std::string> names;
};

}  // namespace

struct ErrorStatusClass::Impl {
  // Taken when the object is built, so the destructor removes the name of the thread that created
  // it.
  std::thread::id thread = std::this_thread::get_id();
  std::mutex mutex;
  // Weak references, so a status object doesn't keep the names of a destroyed error object alive.
  std::vector<std::weak_ptr<ProcedureNames>> boundTo;
};

ErrorStatusClass::ErrorStatusClass() : impl_(std::make_unique<Impl>()) {}

ErrorStatusClass::~ErrorStatusClass() {
  // The thread ends: the error objects forget its procedure name.
  std::lock_guard lock(impl_->mutex);
  for (const auto& weak : impl_->boundTo) {
    // Yields null when the error object is already gone, and there is nothing left to forget.
    if (std::shared_ptr<ProcedureNames> names = weak.lock()) {
      std::lock_guard namesLock(names->mutex);
      names->names.erase(impl_->thread);
    }
  }
}

struct ErrorClass::Impl {
  std::shared_ptr<ProcedureNames> names = std::make_shared<ProcedureNames>();
};

ErrorClass::ErrorClass() : impl_(std::make_unique<Impl>()) {}
ErrorClass::~ErrorClass() = default;

void ErrorClass::Init() {}

void ErrorClass::Kill() {
  // Drops the names of all threads, not just the caller's.
  std::lock_guard lock(impl_->names->mutex);
  impl_->names->names.clear();
}

void ErrorClass::SetProcedureName(std::string_view name) {
  std::lock_guard lock(impl_->names->mutex);
  // An empty name removes the entry, so threads without a current procedure take no space in the
  // map.
  if (name.empty()) {
    impl_->names->names.erase(std::this_thread::get_id());
  } else {
    impl_->names->names[std::this_thread::get_id()] = std::string(name);
  }
}

std::string ErrorClass::ProcedureName() const {
  std::lock_guard lock(impl_->names->mutex);
  auto it = impl_->names->names.find(std::this_thread::get_id());
  return it == impl_->names->names.end() ? std::string{} : it->second;
}

void ErrorClass::AddErrorStatus(ErrorStatusClass& status) {
  std::lock_guard lock(status.impl_->mutex);
  // Binding the same pair twice does no harm: the second erase at thread end finds nothing.
  status.impl_->boundTo.push_back(impl_->names);
}

void ErrorClass::ReportFileError(std::string_view table, std::string_view text) {
  std::string message = "Błąd dostępu do tabeli " + std::string(table) + ".|" + std::string(text);
  MSG_OSTRZEZENIE(message);
}

// ---- host globals and request words ----

namespace {

struct Globals {
  std::mutex mutex;
  // Every version stays alive, so a reference from Glo() never dangles.
  std::deque<HostGlobals> versions{HostGlobals{}};
};

Globals& HostGlobalsStore() {
  static Globals globals;
  return globals;
}

}  // namespace

// The reference shows the values as of this call; after SetHostGlobals a caller must call Glo()
// again to see the new ones. The store starts with one default version, so back() is valid from
// the beginning.
const HostGlobals& Glo() {
  Globals& g = HostGlobalsStore();
  std::lock_guard lock(g.mutex);
  return g.versions.back();
}

void SetHostGlobals(const HostGlobals& globals) {
  Globals& g = HostGlobalsStore();
  std::lock_guard lock(g.mutex);
  // Adding to the end of a deque leaves its existing elements in place, which keeps earlier
  // references valid. Each call therefore adds a copy that stays until the process ends.
  g.versions.push_back(globals);
}

// Returned by reference, so callers both read and assign it. Each thread has its own word,
// starting at 0, and a value set on one thread isn't seen on another.
int& GlobalRequest() {
  thread_local int word = 0;
  return word;
}

int& GlobalResponse() {
  thread_local int word = 0;
  return word;
}

int& VCRRequest() {
  thread_local int word = 0;
  return word;
}

// ---- fuzzy matcher ----

FuzzyClass::FuzzyClass() = default;
FuzzyClass::~FuzzyClass() = default;

void FuzzyClass::Init() { std::fill(std::begin(options_), std::end(options_), 0); }
void FuzzyClass::Kill() {}

void FuzzyClass::SetOption(int option, int value) {
  // An index outside the array is ignored here and reads as 0 in Option, the same as an option
  // that was never set.
  if (option >= 0 && option < static_cast<int>(std::size(options_))) options_[option] = value;
}

int FuzzyClass::Option(int option) const {
  return option >= 0 && option < static_cast<int>(std::size(options_)) ? options_[option] : 0;
}

// ---- tooltip object ----

struct XTooltipClass::Impl {
  mutable std::mutex mutex;
  bool active = false;
  int32_t style = 0;
  std::string title;
  int32_t flag = 0;
  std::set<int32_t> windows;
};

XTooltipClass::XTooltipClass() : impl_(std::make_unique<Impl>()) {}
XTooltipClass::~XTooltipClass() = default;

void XTooltipClass::Init(int32_t style, std::string_view title, int32_t flag) {
  std::lock_guard lock(impl_->mutex);
  impl_->active = true;
  impl_->style = style;
  impl_->title = std::string(title);
  impl_->flag = flag;
}

void XTooltipClass::Kill() {
  std::lock_guard lock(impl_->mutex);
  impl_->active = false;
  // Registrations end here, but style, title and flag keep their last values until the next Init.
  impl_->windows.clear();
}

void XTooltipClass::Register(int32_t window) {
  std::lock_guard lock(impl_->mutex);
  // A set, so a window registered twice counts once and a single Unregister removes it.
  // Registering doesn't depend on Init having run.
  impl_->windows.insert(window);
}

void XTooltipClass::Unregister(int32_t window) {
  std::lock_guard lock(impl_->mutex);
  impl_->windows.erase(window);
}

bool XTooltipClass::IsActive() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->active;
}

int32_t XTooltipClass::Style() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->style;
}

std::string XTooltipClass::Title() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->title;
}

int32_t XTooltipClass::Flag() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->flag;
}

bool XTooltipClass::IsRegistered(int32_t window) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->windows.count(window) > 0;
}

int XTooltipClass::RegisteredCount() const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(impl_->windows.size());
}

XTooltipClass& XTOOLTIP() {
  static XTooltipClass tooltip;
  return tooltip;
}

// ---- help object ----

void tagHTMLHelp::Init(std::string_view file) {
  open_ = true;
  file_ = std::string(file);
  topic_.clear();
}

void tagHTMLHelp::SetTopic(std::string_view topic) {
  // Before Init and after Kill a topic is dropped without a trace.
  if (!open_) return;
  topic_ = std::string(topic);
  // Collects the topics in order; neither Init nor Kill empties this list, while topic_ holds just
  // the current one.
  topics_.push_back(topic_);
}

void tagHTMLHelp::Kill() {
  open_ = false;
  topic_.clear();
}

// ---- module entry points ----

namespace {
std::atomic<ErrorClass*> temraErrorObject{nullptr};
}  // namespace

ErrorClass* TemraErrorObject() { return temraErrorObject.load(std::memory_order_acquire); }

}  // namespace kv

extern "C" void temraInit(kv::ErrorClass* error, kv::IniClass* /*ini*/) {
  // The first library to start the data library lends it its error object.
  kv::ErrorClass* expected = nullptr;
  // The exchange succeeds only while the pointer is null, so a second call leaves the first object
  // in place. A null error changes nothing.
  if (error) kv::temraErrorObject.compare_exchange_strong(expected, error);
}

// Clears the pointer whichever library set it, so the next temraInit can lend a new object. The
// object itself isn't deleted, as it is only borrowed.
extern "C" void temraKill() { kv::temraErrorObject.store(nullptr, std::memory_order_release); }
