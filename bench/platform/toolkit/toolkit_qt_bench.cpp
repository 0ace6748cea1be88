// Mirroring: 10,000 changes posted to a window from another thread, until the GUI shows the
// last one (qt) or the window has made it (headless). A browse of 100,000 articles: the time
// until its first rows are shown.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QTableView>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/toolkit_browse.h"
#include "platform/host/hostdb/hostdb.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/sql/connection.h"
#include "platform/toolkit/qt/qt_backend.h"
#include "platform/toolkit/session.h"

namespace kv::tk {
namespace {

constexpr int kChanges = 10000;
constexpr int kArticles = 100000;
constexpr int kChange = kEventUser + 1;

// Run calls these methods on the procedure thread while the benchmark thread reads the two
// atomics: handle stays 0 until Init has run, and made counts the changes handled.
class Counter : public WindowManager {
 public:
  explicit Counter(int label) : label_(label) {}
  Level Init(Window& w) override {
    handle = w.Handle();
    return Level::Benign;
  }
  Level TakeWindowEvent(Window& w) override {
    if (w.EventNo() == kChange) {
      // The text is set before made goes up, so once made reads 10000 every SetText call has
      // returned.
      w.SetText(label_, std::to_string(w.Current().value));
      ++made;
    }
    return Level::Benign;
  }
  std::atomic<int> made{0};
  std::atomic<int32_t> handle{0};

 private:
  int label_;
};

// The GUI shows the text, checked on its thread.
bool Shows(int32_t handle, int ctl, const QString& text) {
  // Captured by reference, so the result relies on RunOnGui having finished the lambda before it
  // returns.
  bool shown = false;
  qt::RunOnGui([&] {
    // A control with no widget yet, or one that is not a QLabel, gives null and counts as not
    // shown, so the caller just polls again.
    auto* label = qobject_cast<QLabel*>(qt::ControlWidget(handle, ctl));
    shown = label && label->text() == text;
  });
  return shown;
}

void Mirror(benchmark::State& state, bool windowed) {
  std::string error;
  if (windowed && !qt::Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Session session;
  session.SetIdleLimit(std::chrono::hours(1));
  for (auto _ : state) {
    // Window and counter are new in each iteration: the label starts empty and made at 0, so an
    // earlier pass cannot satisfy the wait.
    Window w("CounterDlg", "Licznik");
    int label = w.AddString({10, 10, 100, 10}, "");
    Counter counter(label);
    // The thread holds references to w and counter, so it must be joined before they go out of
    // scope.
    std::thread procedure([&] { w.Run(counter); });
    int32_t handle = 0;
    while ((handle = counter.handle.load()) == 0) std::this_thread::yield();
    const QString last = QString::number(kChanges);
    // The clock starts only once the handle is known, which keeps thread start and window opening
    // out of the figure.
    auto start = std::chrono::steady_clock::now();
    // The values run from 1 to 10000 and each becomes the label's text, so "10000" can only come
    // from the last change. Texts in between need not be seen on screen.
    for (int i = 1; i <= kChanges; ++i) PostEvent(handle, kChange, 0, i);
    if (windowed)
      while (!Shows(handle, label, last)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    else
      while (counter.made.load() < kChanges) std::this_thread::yield();
    // Taken before the close event and the join, so shutting down is not measured.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    PostEvent(handle, kEventCloseWindow);
    procedure.join();
  }
  if (windowed) qt::Stop();
}

void BM_MirrorChangesHeadless(benchmark::State& state) { Mirror(state, false); }
void BM_MirrorChangesQt(benchmark::State& state) { Mirror(state, true); }
BENCHMARK(BM_MirrorChangesHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MirrorChangesQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A database of articles in a temporary folder, for the process.
struct Articles {
  std::filesystem::path dir;
  Articles() {
    std::string pattern = "/tmp/kvtkbench-XXXXXX";
    // mkdtemp overwrites the X's in place, hence the writable string.
    dir = ::mkdtemp(pattern.data());
    hostdb::RegisterHostObjects();
    SetDatabasePath((dir / "host.db").string());
    std::string error;
    hostdb::ApplySchema(*ThreadConnection(), error);
    // One recursive insert makes rows 1 to 100000, with i as both ID and PLU. Names are padded to
    // six digits so that text order equals number order: 000002 sorts before 000010, where 2 would
    // sort after 10.
    ThreadConnection()->ExecuteScript(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kArticles) +
        ") insert into ARTYKUL (ID_ARTYKULU, ID_MAGAZYNU, NAZWA, PLU) select i, 1, printf('Artykuł %06d', i), i "
        "from n;");
    HostGlobals g;
    g.ID_UZYTKOWNIKA = 1;
    SetHostGlobals(g);
  }
  ~Articles() {
    // The connection is closed before the folder holding its database file is removed.
    CloseThreadConnection();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_BrowseFirstRowsQt(benchmark::State& state) {
  // Built on the first call and kept until the process exits, so filling the database is never
  // timed.
  static Articles articles;
  std::string error;
  if (!qt::Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Session session;
  session.SetIdleLimit(std::chrono::hours(1));
  for (auto _ : state) {
    Browse browse{"ARTYKUL", "a", "ID_ARTYKULU"};
    browse.AddColumn("a.NAZWA", "NAZWA");
    browse.AddColumn("a.PLU", "PLU", true);
    browse.SetOrder("a.NAZWA", "NAZWA");
    Window w("Art_brw", "Artykuły");
    const int list = w.AddList({.rect = {4, 4, 300, 160}, .name = "LISTA"}, browse.Rows(),
                               {{.heading = "Nazwa", .width = 160, .field = "NAZWA"},
                                {.heading = "PLU", .width = 40, .align = Align::Right, .field = "PLU"}});
    browse.Attach(w, list);
    struct Opening : WindowManager {
      Browse* browse = nullptr;
      std::atomic<int32_t> handle{0};
      Level Init(Window& win) override {
        // Refresh comes before the handle is published, so a nonzero handle means that Refresh has
        // returned.
        browse->Refresh();
        handle = win.Handle();
        return Level::Benign;
      }
    } opening;
    opening.browse = &browse;
    // Unlike in Mirror, the clock starts before the thread does, so opening the window and the
    // refresh are part of the time.
    auto start = std::chrono::steady_clock::now();
    std::thread procedure([&] { w.Run(opening); });
    for (bool shown = false; !shown; std::this_thread::sleep_for(std::chrono::microseconds(200)))
      qt::RunOnGui([&] {
        const int32_t handle = opening.handle.load();
        auto* table = handle ? qobject_cast<QTableView*>(qt::ControlWidget(handle, list)) : nullptr;
        // The full row count alone would not prove that row data has arrived, so the first cell
        // must hold text too.
        shown = table && table->model()->rowCount() == kArticles &&
                !table->model()->index(0, 0).data().toString().isEmpty();
      });
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    PostEvent(opening.handle.load(), kEventCloseWindow);
    procedure.join();
  }
  qt::Stop();
}
BENCHMARK(BM_BrowseFirstRowsQt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace kv::tk

// The final 0 keeps a platform already set in the environment. The variable has to be in place
// before qt::Start runs inside a benchmark.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
