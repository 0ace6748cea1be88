/*
 * Shows the marked articles to the user one at a time and sends the chosen ones to the printer as
 * PLU lists for comparison. CheckMarkedArticles opens the selection, makes sure the VAT rates are
 * present and passes control to AskArticles, which reads an article, sets its VAT index and acts
 * on the dialog's answer. The loop, the dialog and the list builders all work on the caller's one
 * `plu` record, which ART_GETITEM fills anew for the next article. An article must therefore be
 * copied into a list before the next read.
 */
#include "fiscaladmin/windows/plu_check.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/fprn_codes.h"
#include "common/text.h"
#include "devices/kvscan.h"
#include "devices/windows/windowbase.h"
#include "fiscal/jobs/fprn_callbacks.h"
#include "fiscal/jobs/fprn_jobs.h"
#include "fiscal/module/kvfprn_main.h"
#include "fiscaladmin/windows/ops_window.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "DlgCheckFPLU";
constexpr const char* kTitle = "Czy sprawdzić w drukarce dane o towarze lub towarach ?";

enum Answer : int32_t { kStop = 0, kCheckOne = 1, kCheckAll = 2, kSkip = 3 };

// Keeps a reference to the caller's article, so it must not outlive that record; DlgCheckFPLU
// creates it, runs it and drops it within one call.
class CheckPluDlg : public scan::WindowBase {
 public:
  CheckPluDlg(int32_t marked, int32_t remaining, const ECR_PLU& plu)
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_druk_fisk.htm",
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        marked_(marked),
        remaining_(remaining),
        plu_(plu) {}

  void Build(Window& w) {
    const tk::Picture count = tk::Picture::Number(9, 0);
    w.AddPrompt({6, 6, 196, 10}, "Liczba zaznaczonych artykułów w kartotece  :");
    markedCtl_ = w.Add({.type = tk::kCtlEntry, .rect = {206, 6, 40, 10}, .name = "MARKED", .picture = count,
                         .readOnly = true, .skip = true});
    w.AddPrompt({6, 18, 196, 10}, "Liczba pozycji pozostała do sprawdzenia       :");
    remainingCtl_ = w.Add({.type = tk::kCtlEntry, .rect = {206, 18, 40, 10}, .name = "REMAINING", .picture = count,
                            .readOnly = true, .skip = true});
    group_ = w.AddGroup({4, 32, 248, 66}, "Prześlij definicję artykułu do kasy");
    w.AddPrompt({10, 44, 40, 10}, "PLU    :", group_);
    pluCtl_ = w.Add({.type = tk::kCtlEntry, .rect = {54, 44, 50, 10}, .name = "NPLU", .parent = group_,
                      .picture = count, .readOnly = true});
    w.AddPrompt({10, 56, 40, 10}, "Nazwa :", group_);
    name_ = w.Add({.type = tk::kCtlEntry, .rect = {54, 56, 120, 10}, .name = "CNAME", .parent = group_,
                   .readOnly = true});
    w.AddPrompt({10, 70, 150, 10}, "Aktualnie sprawdzane dane o towarze :", group_);
    w.AddPrompt({10, 82, 50, 10}, "Kod kreskowy :", group_);
    barcode_ = w.Add({.type = tk::kCtlEntry, .rect = {64, 82, 80, 10}, .name = "CBARCODE", .parent = group_,
                      .readOnly = true});
    int y = 104;
    skip_ = AddButton(w, 4, y, "Pomiń", "Ctrl+O", tk::CtrlKey('O'));
    all_ = AddButton(w, 64, y, "Spawdź wszystkie", "Ctrl+W", tk::CtrlKey('W'));
    one_ = AddButton(w, 138, y, "Sprawdź", "Ctrl+S", tk::CtrlKey('S'));
    stop_ = AddButton(w, 194, y, "Rezygnuj", "Esc", tk::kKeyEsc);
    w.SetPosition({0, 0, 256, y + 30});
  }

  Level OnInit(Window& w) override {
    w.SetLong(markedCtl_, marked_);
    w.SetLong(remainingCtl_, remaining_);
    w.SetLong(pluCtl_, static_cast<int32_t>(plu_.NPLU));
    // The cuts to 19 and 13 affect the display alone; ItemOf takes the name from the record
    // itself.
    w.SetText(name_, CutUtf8(GetCString(plu_.CNAME), 19));
    w.SetText(barcode_, CutUtf8(GetCString(plu_.CBARCODE), 13));
    // With one article left, skipping would do the same as stopping and "all" the same as "this
    // one", so both buttons are switched off.
    if (remaining_ <= 1) {
      w.Disable(skip_);
      w.Disable(all_);
    }
    w.Select(one_);
    return Level::Benign;
  }

  // Records which button was pressed and ends the dialog through Level::Fatal, since none of the
  // four buttons closes the window itself. Other controls return Benign and leave the dialog
  // running.
  Level TakeAccepted(Window& w) override {
    const int f = w.Field();
    if (f == skip_) answer_ = kSkip;
    else if (f == all_) answer_ = kCheckAll;
    else if (f == one_) answer_ = kCheckOne;
    else if (f == stop_) answer_ = kStop;
    else return Level::Benign;
    return Level::Fatal;
  }

  int32_t Result() const { return answer_; }

 private:
  static int AddButton(Window& w, int x, int y, const char* text, const char* hint, int key) {
    int button = w.AddButton({x, y, 52, 14}, text, key);
    w.AddString({x, y + 16, 52, 10}, hint);
    return button;
  }

  int32_t marked_, remaining_;
  const ECR_PLU& plu_;
  // Stays kStop unless a button sets it, so a window closed in some other way also stops the loop.
  int32_t answer_ = kStop;
  int markedCtl_ = 0, remainingCtl_ = 0, group_ = 0, pluCtl_ = 0, name_ = 0, barcode_ = 0;
  int skip_ = 0, all_ = 0, one_ = 0, stop_ = 0;
};

// The printer's VAT index of the article: a packaging article always goes under index 1.
void SetVatIndex(ECR_PLU& plu) {
  // With LPACK 1 the rate in NVAT is ignored and the index is 1; otherwise VatRateToIndex looks
  // the rate up, which is why the rates are ensured before the first article is read.
  plu.NINDEXVAT = plu.LPACK == 1 ? 1u : static_cast<uint32_t>(VatRateToIndex(plu.NVAT));
}

// The article as the PLU list carries it: its CP1250 name cut to 31 bytes.
FPRN_PLUITEM ItemOf(const ECR_PLU& plu) {
  FPRN_PLUITEM item{};
  // strnlen keeps the read inside the field even when the name fills it without a terminator.
  const size_t n = strnlen(plu.CNAME, sizeof plu.CNAME);
  // The item starts zeroed and its last byte is not written, so the copied name stays terminated
  // however long the source is.
  std::memcpy(item.CNAME, plu.CNAME, std::min(n, sizeof item.CNAME - 1));
  item.NVAT = plu.NVAT;
  item.NINDEXVAT = plu.NINDEXVAT;
  return item;
}

void CheckOne(FPrnClass& device, const ECR_PLU& plu) {
  FPrnPluListClass list;
  list.Init(1);
  list.Add(ItemOf(plu));
  FPrnDoCheckPLU(device, list);
}

// This article and as many more as remain, sent in one job when every read succeeded.
void CheckAll(FPrnClass& device, int32_t marked, int32_t remaining, ART_PLU& art, ECR_PLU& plu) {
  FPrnPluListClass list;
  // `marked` is an upper bound for what follows: with 5 marked and 2 already handled, 3 articles
  // go into a list prepared for 5.
  list.Init(static_cast<uint32_t>(marked));
  list.Add(ItemOf(plu));
  // The first decrement accounts for the article added above. With 3 remaining, the loop runs for
  // 2 and 1 and reads two more.
  for (--remaining; remaining > 0; --remaining) {
    // A failed read leaves before the job is started, so the articles collected so far are not
    // sent either.
    if (ART_GETITEM(&art, &plu) == 0) return;
    SetVatIndex(plu);
    list.Add(ItemOf(plu));
  }
  FPrnDoCheckPLU(device, list);
}

// The loop over the opened articles; the caller closes the selection.
void AskArticles(FPrnClass& device, int32_t marked, ART_PLU& art, ECR_PLU& plu) {
  int32_t remaining = marked;
  // The count is tested before the read, so nothing is fetched after the last article; a read that
  // returns 0 ends the loop without a message.
  while (remaining > 0 && ART_GETITEM(&art, &plu) != 0) {
    SetVatIndex(plu);
    switch (DlgCheckFPLU(marked, remaining, plu)) {
      case kCheckOne:
        CheckOne(device, plu);
        --remaining;
        break;
      case kCheckAll:
        CheckAll(device, marked, remaining, art, plu);
        return;
      case kSkip:
        --remaining;
        break;
      // Covers kStop: articles already checked keep their result and the rest are left alone.
      default:
        return;
    }
  }
}

}  // namespace

int32_t DlgCheckFPLU(int32_t marked, int32_t remaining, const ECR_PLU& plu) {
  Window w(kProcedure, kTitle);
  CheckPluDlg dlg(marked, remaining, plu);
  dlg.Build(w);
  w.Run(dlg);
  return dlg.Result();
}

// Rates already in the queue are used without asking the printer again. After a read, success is
// judged by whether rows have appeared, not by what the job returned.
bool EnsureVatRates(FPrnClass& device) {
  if (!VatRateRows().empty()) return true;
  FPrnFreeVatItems();
  FPrnDoJob(device, FPrnJobCode::kReadVat);
  FPrnFlushVatItems();
  return !VatRateRows().empty();
}

void CheckMarkedArticles(FPrnClass& device, uint32_t deviceType, ART_PLU& art, ECR_PLU& plu) {
  const int32_t marked = ART_SELECTMARK(deviceType);
  // The count comes first so that the printer is not asked for its rates when nothing is marked.
  // ART_CLOSE follows on each of these paths, also after a stop or missing rates.
  if (marked > 0 && EnsureVatRates(device)) AskArticles(device, marked, art, plu);
  ART_CLOSE();
}

}  // namespace kv
