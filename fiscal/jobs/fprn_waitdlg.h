#pragma once
// The wait dialogs: every printer job runs inside one. The dialog starts the job on the device
// object, shows the progress the server reports, lists tasks and errors, lets the user break
// the job off, and closes itself once the server has ended it. One parameterised dialog makes
// the four of the family:
//
//   FCancelDlg                   binds; progress bar, percent, task and error lists
//   FXXCancelDlg                 binds; small: animation, item and information lines
//   FXCancelDlg                  the caller has bound; progress bar and percent, no lists;
//                                hidden for a further item of an item-by-item bill
//   FAuthorizationCreditCardDlg  the caller has bound; payment terminal: information line
//
// Only one wait dialog is open at a time in the process: every one runs under the hold of the
// printer (fiscal/fprn_class.h), and they share one display state.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/temra.h"
#include "fiscal/device/fprn_class.h"

namespace kv {

enum class WaitDlgKind {
  FCancel,
  FXXCancel,
  FXCancel,
  FAuthorizationCreditCard,
};

// How a dialog ended, for the job runners.
struct WaitDlgResult {
  // The job could not start (no bind, a refused start) or was given up after a break that
  // the server never answered: a failed job whatever the server's last error says.
  bool failed = false;
  // The server reported the job's end (progress 8 or 11) while the dialog was open; a job the
  // dialog was closed on before that has not ended, whatever the server's error says.
  bool ended = false;
  int32_t ticks = 0;  // timer ticks counted while the dialog waited with errors shown
};

// Runs the dialog modally on the calling thread; a hidden one runs its loop and timers with no
// window shown (a receipt's own status read).
WaitDlgResult RunWaitDlg(WaitDlgKind kind, FPrnClass& device, int32_t job, bool hidden = false);
// A hidden dialog nobody can break: past the limit it breaks the job off itself, and the job
// counts as failed whatever the server then answers.
WaitDlgResult RunHiddenWaitDlg(WaitDlgKind kind, FPrnClass& device, int32_t job, std::chrono::milliseconds limit);

void FCancelDlg(FPrnClass& device, int32_t job);
void FXXCancelDlg(FPrnClass& device, int32_t job);
void FXCancelDlg(FPrnClass& device, int32_t job);
void FAuthorizationCreditCardDlg(FPrnClass& device, int32_t job);

// Texts of the family.
inline constexpr const char* kWaitDlgBindFailed = "Błąd inicjacji urządzeń zewnetrznych!";
inline constexpr const char* kWaitDlgBreakQuestion = "Uwaga ! Transmisja danych w toku.|Czy chcesz przerwać ?";
inline constexpr const char* kWaitDlgQuestionTitle = "Korvel:Pytanie";
inline constexpr const char* kWaitDlgHelpTopic = "adm_urzadzenia_druk_fisk.htm";

// ---- the shared display state (WaitDlgDisplay, WaitDlgOpen, WaitDlgThread)

struct WaitDlgTaskRow {
  std::string J_CDESC;
  std::string J_CSTATUS;
  friend bool operator==(const WaitDlgTaskRow&, const WaitDlgTaskRow&) = default;
};

struct WaitDlgErrorRow {
  int32_t E_NERROR = 0;
  std::string E_CDESC;
  friend bool operator==(const WaitDlgErrorRow&, const WaitDlgErrorRow&) = default;
};

// A copy of the display; it keeps what the last dialog showed until the next one opens.
struct WaitDlgDisplayView {
  std::string message;  // the server's current message
  int32_t value1 = 0;   // its percent
  int32_t value2 = 0;   // its error number
  std::string CINFOMSG;
  std::string CFILEINFO;
  int32_t percent = 0;
  std::string CPERCENTAGE;
  std::vector<WaitDlgTaskRow> tasks;
  std::vector<WaitDlgErrorRow> errors;
};
WaitDlgDisplayView WaitDlgDisplaySnapshot();

uint8_t GetWaitDlgOpen();
int32_t GetWaitDlgThread();
int32_t GetWaitDlgWindow();  // the window progress events are posted to
// Makes a window (of the calling thread) the target of progress events; the dialogs do it.
void SetWaitDlgTarget(uint8_t open, int32_t window);

// The server's half: posts event 1024 + code to the open dialog for codes 1, 2, 4 … 11.
void WaitDlgPostProgress(int32_t code, std::string_view text, int32_t value1, int32_t value2);
// The dialog's half: the display's current message becomes this one (text UTF-8).
void WaitDlgStoreProgress(int32_t code, std::string_view text, int32_t value1, int32_t value2);

}  // namespace kv
