// The parameter dialogs on real toolkit windows driven by the scripted user: what each opens
// with, its title, what it hands back, and what cancelling leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/toolkit.h"
#include "fiscaladmin/windows/param_dialogs.h"
#include "platform/toolkit/session.h"

namespace kv {
namespace {

using tk::Script;

// Drives the parameter dialogs with scripted key presses and compares what they show and what they
// write back into the caller's variables. The fixture holds a toolkit session and collects the
// windows' text; a test queues a script first and then calls a dialog, which returns 1 when
// accepted and 0 when left. One table has a row per dialog call, for opening, accepting and
// cancelling, and another a row per input of the cashier password checks. Separate tests cover
// text cutting, ranges, amounts and the VAT boxes.
constexpr const char* kWarning = "Korvel: Ostrzeżenie";

// Every kind of parameter a dialog takes, with room to spare in the texts.
struct Values {
  uint32_t u1 = 7, u2 = 8, u3 = 9;
  int32_t i1 = 0, i2 = 0;
  double amount = 0;
  char t1[64] = {}, t2[64] = {}, t3[64] = {};

  // Joins the fields with bars in the order u1, u2, u3, i1, i2, amount, t1, t2, t3, so one string
  // comparison covers them all. The amount comes from std::to_string with six decimals: 1234.5
  // reads 1234.500000.
  std::string Summary() const {
    return std::to_string(u1) + "|" + std::to_string(u2) + "|" + std::to_string(u3) + "|" + std::to_string(i1) + "|" +
           std::to_string(i2) + "|" + std::to_string(amount) + "|" + GetCString(t1) + "|" + GetCString(t2) + "|" +
           GetCString(t3);
  }
};

// 15 March 2024 and 10:30 in host numbers.
const int32_t kDay = *tk::ParseDate("15.03.2024");
// Later than kDay, so the opening line of a range dialog tells which date went where. The parse
// results are dereferenced unchecked while the program starts, which means the literals must stay
// valid dates and times.
const int32_t kLaterDay = *tk::ParseDate("20.03.2024");
const int32_t kTime = *tk::ParseTime("10:30");

Values Given() {
  Values v;
  v.i1 = kDay;
  v.i2 = kLaterDay;
  v.amount = 1234.5;
  PutCString(v.t1, "Pierwsza");
  PutCString(v.t2, "Druga");
  PutCString(v.t3, "Trzecia");
  return v;
}

class ParamDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session_.SetIdleLimit(std::chrono::seconds(10));
    session_.SetTranscript([this](const std::string& shown) { shown_.push_back(shown); });
  }
  std::string FirstShown() const { return shown_.empty() ? std::string() : shown_.front(); }
  std::string Shown(size_t i) const { return i < shown_.size() ? shown_[i] : std::string(); }

  tk::Session session_;
  std::vector<std::string> shown_;
};

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

struct DialogCase {
  const char* name;
  const char* title;
  // Takes Values by reference, so the dialog writes straight into the row's copy. The lambda
  // decides which field feeds which argument: DlgF6_report gets i2 as its first date and opens
  // with 20.03.2024 there, while DlgTH_report gets i1 first and shows 20.03.2024 as DTODATE.
  std::function<int32_t(Values&)> call;
  const char* opening;   // a control line the window shows as it opens
  // Looked for inside Summary(), so a row pins as many fields as it spells out: "|1234.500000|"
  // looks at the amount alone, "7|8|9|-15|" at the first four numbers. Acceptance can change a
  // value without any typing: u1 = 7 opens NROUND at 0 and comes back as 0, but opens NONERROR at
  // 1 and comes back as 1.
  const char* accepted;  // the values after "Zatwierdź" without a change
  std::function<void(Values&)> prepare = [](Values&) {};  // what the caller holds beyond Given()
};

std::ostream& operator<<(std::ostream& os, const DialogCase& c) { return os << c.name; }

// Given(): u 7|8|9, dates 15.03 and 20.03.2024, amount 1234,50, texts Pierwsza|Druga|Trzecia.
const DialogCase kDialogs[] = {
    {"DlgF6_pgmInvoiceSignature", "Zaprogramuj w drukarce", [](Values& v) { return DlgF6_pgmInvoiceSignature(v.u1); },
     "radio group NROUND = 0", "0|8|9"},
    {"DlgTM_pgmCharCode", "Zaprogramuj w drukarce", [](Values& v) { return DlgTM_pgmCharCode(v.u1); },
     "radio group NCHARCODE = 0", "0|8|9"},
    {"DlgF6_pgmRound", "Zaprogramuj w drukarce", [](Values& v) { return DlgF6_pgmRound(v.u1); }, "radio group NROUND = 0",
     "0|8|9"},
    {"DlgTH_pgmOnError", "Zaprogramuj w drukarce", [](Values& v) { return DlgTH_pgmOnError(v.u1); },
     "radio group NONERROR = 1", "1|8|9"},
    {"DlgTM_pgmCashier", "Zaprogramuj w drukarce", [](Values& v) { return DlgTM_pgmCashier(v.u1); },
     "spin NNOCASHIER = \"7\"", "7|8|9"},
    {"DlgTM_pgmNoECR", "Zaprogramuj w drukarce", [](Values& v) { return DlgTM_pgmNoECR(v.u2); },
     "spin NNOECR = \"8\"", "7|8|9"},
    {"DlgF6_pgmLF", "Zaprogramuj w drukarce", [](Values& v) { return DlgF6_pgmLF(v.u3); }, "spin NLINEFEED = \"9\"",
     "7|8|9"},
    {"DlgTH_pgmLF", "Zaprogramuj w drukarce", [](Values& v) { return DlgTH_pgmLF(v.u3); }, "spin NLINEFEED = \"9\"",
     "7|8|9"},
    {"DlgF6_pgmClock", "Zaprogramuj", [](Values& v) { return DlgF6_pgmClock(v.i1); },
     "spin NMINUTES = \"-15\"", "7|8|9|-15|", [](Values& v) { v.i1 = -15; }},
    {"DlgTH_fiscalReport", "Raport dobowy fiskalny", [](Values& v) { return DlgTH_fiscalReport(v.i1); },
     "spin DDATE = \"15.03.2024\"", "7|8|9|"},
    {"DlgTM_pgmDate", "Zaprogramuj w drukarce", [](Values& v) { return DlgTM_pgmDate(v.i1); },
     "spin DDATE = \"15.03.2024\"", "7|8|9|"},
    {"DlgTM_pgmClock", "Zaprogramuj w drukarce", [](Values& v) { return DlgTM_pgmClock(v.i1); },
     "spin TTIME = \"10:30\"", "7|8|9|", [](Values& v) { v.i1 = kTime; }},
    {"DlgTH_pgmDate", "Zaprogramuj zegar w drukarce", [](Values& v) { return DlgTH_pgmDate(v.i1, v.i2); },
     "spin TTIME = \"10:30\"", "7|8|9|", [](Values& v) { v.i2 = kTime; }},
    {"DlgF6_report", "Raport okresowy fiskalny", [](Values& v) { return DlgF6_report(1, v.i2, v.i1); },
     "spin DFROMDATE = \"20.03.2024\"", "7|8|9|"},
    {"DlgTH_report", "Raport podsumowanie sprzedaży", [](Values& v) { return DlgTH_report(3, v.i1, v.i2); },
     "spin DTODATE = \"20.03.2024\"", "7|8|9|"},
    {"DlgTM_reportN", "Drukuj - raport fiskalny okresowy", [](Values& v) { return DlgTM_reportN(2, v.u2, v.u1); },
     "entry NFROMNOREPORT = \"0008\"", "7|8|9|"},
    {"DlgCDF_pgmFoot", "Treść linii informacyjnych w stopce",
     [](Values& v) { return DlgCDF_pgmFoot(v.t1, v.t2, v.t3); }, "entry CTMPLINE3 = \"Trzecia\"",
     "|Pierwsza|Druga|Trzecia"},
    {"DlgUP_pgmCashier", "Zaprogramuj w drukarce", [](Values& v) { return DlgUP_pgmCashier(v.t1, v.t2); },
     "entry CNOECR = \"Pie\"", "|Pie|Druga|Trzecia"},
    {"DlgF6_pgmCashier", "Zaprogramuj w drukarce", [](Values& v) { return DlgF6_pgmCashier(v.u1, v.t2); },
     "entry CNOCASHIER = \"Dr\"", "|Pierwsza|Dr|Trzecia"},
    {"DlgTH_cashier", "Rozpoczęcie pracy kasjera", [](Values& v) { return DlgTH_cashier(10, v.t1, v.t2); },
     "entry CCHANGE = \"Druga\"", "|Pierwsza|Druga|Trzecia"},
    {"DlgTH_payOut", "Zwrot kaucji", [](Values& v) { return DlgTH_payOut(8, v.amount); },
     "entry NAMOUNT = \"1.234,50\"", "|1234.500000|"},
    {"DlgTH_payOut", "Pokwitowanie wpłaty", [](Values& v) { return DlgTH_payOut(3, v.amount); },
     "entry NAMOUNT = \"1.234,50\"", "|1234.500000|"},
    {"DlgGI_pgmCashier", "Rozpoczęcie pracy kasjera",
     [](Values& v) { return DlgGI_pgmCashier(v.u1, v.t1, v.u3, 1); }, "entry CNAME = \"\" disabled",
     "3|8|123|", [](Values& v) { v.u1 = 3; }},
};

// ParamDialogs already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class EveryDialog : public ParamDialogs, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(EveryDialog, OpensWithItsValuesAndTitleAndHandsThemBack) {
  const DialogCase& c = GetParam();
  // This dialog refuses F10 until the password has three digits. Mode 1 asks for no name or
  // confirmation, so typing 123 is enough and u3 goes from 9 to 123.
  if (std::string(c.name) == "DlgGI_pgmCashier") session_.Add(Script().Window(c.name).Type("CPASSWORD", "123"));
  session_.Add(Script().Window(c.name).Press("F10"));
  Values v = Given();
  // Must follow Given(), whose values it overrides: for DlgF6_pgmClock the date in i1 becomes -15.
  c.prepare(v);
  EXPECT_EQ(c.call(v), 1);
  EXPECT_TRUE(Contains(FirstShown(), std::string("window \"") + c.title + "\" (" + c.name + ")")) << FirstShown();
  EXPECT_TRUE(Contains(FirstShown(), c.opening)) << FirstShown();
  EXPECT_TRUE(Contains(v.Summary(), c.accepted)) << v.Summary();
}

struct CloseWay {
  const char* name;
  std::function<Script(const char*)> script;
};

TEST_P(EveryDialog, AnulujEscAndTheCloseBoxLeaveTheParameters) {
  const DialogCase& c = GetParam();
  const CloseWay ways[] = {
      {"Anuluj", [](const char* w) { return Script().Window(w).Button("Anuluj"); }},
      {"Esc", [](const char* w) { return Script().Window(w).Press("Esc"); }},
      {"close box", [](const char* w) { return Script().Window(w).Close(); }},
  };
  for (const CloseWay& way : ways) {
    session_.Add(way.script(c.name));
    Values v = Given();
    c.prepare(v);
    Values expected = v;
    // The two dialogs that write before acceptance.
    if (std::string(c.name) == "DlgTM_pgmCharCode") expected.u1 = 0;
    // The password argument is set to 0 although nothing was accepted, so u3 goes from 9 to 0
    // while u1 keeps the 3 from prepare.
    if (std::string(c.name) == "DlgGI_pgmCashier") expected.u3 = 0;
    EXPECT_EQ(c.call(v), 0) << way.name;
    // Whole summaries are compared here, not parts, so a change to a field the dialog was never
    // given fails too.
    EXPECT_EQ(v.Summary(), expected.Summary()) << way.name;
  }
}


// A footer line longer than the entry opens cut and goes back cut; a caller's field smaller than
// the window variable gets what it holds, in CP1250 bytes.
TEST_F(ParamDialogs, TextsAreCutToTheWindowsAndTheCallersCapacity) {
  // Each character is one byte in CP1250, but the accented ones and the dash take more in UTF-8.
  // Cutting at 40 therefore gives the same text by characters and by CP1250 bytes, and it ends
  // right after "zakupy".
  const std::string line = "Zażółć gęślą jaźń — dziękujemy za zakupy w sklepie";  // 50 characters
  Values v;
  PutCString(v.t1, line);
  // Five bytes hold four characters and the terminator. The buffer starts full with "abcd", and
  // "Zmiana ą" has to come back as "Zmia".
  char shortShift[5] = {};
  PutCString(shortShift, "abcd");
  session_.Add(Script().Window("DlgCDF_pgmFoot").Press("F10"));
  EXPECT_EQ(DlgCDF_pgmFoot(v.t1, v.t2, v.t3), 1);
  EXPECT_TRUE(Contains(FirstShown(), "entry CTMPLINE1 = \"" + CutUtf8(line, 40) + "\"")) << FirstShown();
  EXPECT_EQ(GetCString(v.t1), FromCp1250(ToCp1250(line).substr(0, 40)));
  EXPECT_EQ(std::strlen(v.t1), 40u) << "forty CP1250 bytes";

  session_.Add(Script().Window("DlgTH_cashier").Type("CCHANGE", "Zmiana ą").Press("F10"));
  EXPECT_EQ(DlgTH_cashier(3, v.t2, shortShift), 1);
  EXPECT_EQ(GetCString(shortShift), "Zmia") << "four bytes and the terminator";
}

TEST_F(ParamDialogs, AReportRangeIsReturnedAsEnteredEvenBackwards) {
  int32_t from = kDay, to = kLaterDay;
  session_.Add(Script().Window("DlgF6_report").Type("DFROMDATE", "25.03.2024").Type("DTODATE", "01.03.2024").Press("F10"));
  EXPECT_EQ(DlgF6_report(1, from, to), 1);
  EXPECT_EQ(tk::FormatDate(from), "25.03.2024");
  EXPECT_EQ(tk::FormatDate(to), "01.03.2024");
  uint32_t first = 5, last = 2;
  session_.Add(Script().Window("DlgTM_reportN").Type("NTONOREPORT", "1").Press("F10"));
  EXPECT_EQ(DlgTM_reportN(7, first, last), 1);
  EXPECT_EQ(first, 5u);
  EXPECT_EQ(last, 1u);
  bool ownTitle = false;
  // All collected windows are searched because FirstShown() still belongs to the DlgF6_report call
  // above.
  for (const std::string& shown : shown_) ownTitle = ownTitle || Contains(shown, "window \"Raport okresowy\" (DlgTM_reportN)");
  EXPECT_TRUE(ownTitle) << "kind 7 keeps the window's own title";
}

TEST_F(ParamDialogs, AnAmountIsHeldWithTwoDecimalsAndReturnedExactly) {
  double amount = 12.345;
  // A dot groups thousands and a comma starts the decimals, so 99.999,99 means 99999.99. The
  // result is compared without a tolerance, hence it must be the very double the literal gives.
  session_.Add(Script().Window("DlgTH_payOut").Type("NAMOUNT", "99.999,99").Press("F10"));
  EXPECT_EQ(DlgTH_payOut(1, amount), 1);
  EXPECT_TRUE(Contains(FirstShown(), "entry NAMOUNT = \"12,35\"")) << FirstShown();
  EXPECT_EQ(amount, 99999.99);
  EXPECT_TRUE(Contains(FirstShown(), "window \"Wpłata do kasy\""));
}

// The cashier with a password checks in this order: the name (mode 0), three digits, a number
// from 1 to 999 (the caller's password set to it first), the confirmation (mode 0).
struct CashierCase {
  // Also becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  int32_t mode;
  uint32_t number;        // the caller's cashier number
  const char* typedName;  // nullptr: not typed
  const char* password;
  const char* confirm;    // nullptr: not typed
  const char* warning;    // nullptr: accepted
  // Depends on how far the checks got. The variable starts at 99: a refused name or digit check
  // leaves 0, a failed confirmation leaves the number just read, so NotConfirmed expects 123.
  uint32_t passwordAfter;
  // Read for accepted rows; a refused one is compared with the caller's number instead. A caller's
  // 0 or 5 comes back as 1.
  uint32_t numberAfter;
  const char* nameAfter;
};

std::ostream& operator<<(std::ostream& os, const CashierCase& c) { return os << c.name; }

// Rows with two errors prove the order: BlankNameFirst has a two-character password as well, yet
// the name is what gets reported. Passwords compare as numbers, so 007 is confirmed by 7, and 000
// has three digits but gives 0, below the range, and gets the same warning as a short one.
const CashierCase kCashierCases[] = {
    {"Accepted", 0, 2, "Anna", "123", "123", nullptr, 123, 2, "Anna"},
    {"LeadingZerosAreTheNumberTheyForm", 0, 2, "Anna", "007", "7", nullptr, 7, 2, "Anna"},
    {"NumberZeroOpensAsOne", 0, 0, "Anna", "123", "123", nullptr, 123, 1, "Anna"},
    {"NumberFiveOpensAsOne", 0, 5, "Anna", "123", "123", nullptr, 123, 1, "Anna"},
    {"BlankNameFirst", 0, 2, "   ", "12", "12", "Wprowadz nazwę kasjera", 0, 2, "Stara"},
    {"TwoCharacters", 0, 2, "Anna", "12", "12", "Hasło musi składać się z trzech cyfr", 0, 2, "Stara"},
    {"FourCharactersAreCutToThree", 0, 2, "Anna", "1234", "123", nullptr, 123, 2, "Anna"},
    {"ALetter", 0, 2, "Anna", "1a3", "13", "Hasło musi składać się z trzech cyfr", 0, 2, "Stara"},
    {"ThreeZeros", 0, 2, "Anna", "000", "0", "Hasło musi składać się z trzech cyfr", 0, 2, "Stara"},
    {"NotConfirmed", 0, 2, "Anna", "123", "124", "Brak potwierdzenia hasła", 123, 2, "Stara"},
    {"StartingWorkNeedsNoNameNorConfirmation", 1, 3, nullptr, "456", nullptr, nullptr, 456, 3, ""},
    {"StartingWorkStillNeedsThreeDigits", 1, 3, nullptr, "45", nullptr, "Hasło musi składać się z trzech cyfr", 0, 3,
     "Stara"},
};

class CashierPassword : public ParamDialogs, public ::testing::WithParamInterface<CashierCase> {};

TEST_P(CashierPassword, IsCheckedInOrder) {
  const CashierCase& c = GetParam();
  Script s;
  s.Window("DlgGI_pgmCashier");
  if (c.typedName) s.Type("CNAME", c.typedName);
  s.Type("CPASSWORD", c.password);
  if (c.confirm) s.Type("NCONFPASSWORD", c.confirm);
  s.Press("F10");
  // After the warning is answered the dialog is still open, so the script has to leave it with
  // Esc, and the call then returns 0.
  if (c.warning) s.Box(kWarning).Answer("OK").Window("DlgGI_pgmCashier").Press("Esc");
  session_.Add(s);
  // 99 matches no expected outcome in the table, so a password left untouched would be noticed.
  uint32_t number = c.number, password = 99;
  char name[32] = {};
  PutCString(name, "Stara");
  EXPECT_EQ(DlgGI_pgmCashier(number, name, password, c.mode), c.warning ? 0 : 1);
  const std::vector<tk::BoxRecord> boxes = session_.Boxes();
  if (c.warning) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.warning);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
  EXPECT_EQ(password, c.passwordAfter);
  EXPECT_EQ(number, c.warning ? c.number : c.numberAfter);
  EXPECT_EQ(GetCString(name), c.nameAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, CashierPassword, ::testing::ValuesIn(kCashierCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "Zatwierdź" of the VAT rates answers nothing; a box enables and disables its own entry alone.
TEST_F(ParamDialogs, AVatBoxTogglesOnlyItsOwnEntry) {
  // The three clicks clear, tick and clear VAT C again. F10 does not close this dialog, so the Esc
  // is what ends the call.
  session_.Add(Script()
                   .Window("DlgTH_pgmVAT")
                   .Click("VAT C")
                   .Click("VAT C")
                   .Click("VAT C")
                   .Press("F10")
                   .Press("Esc"));
  EXPECT_EQ(DlgTH_pgmVAT(), 0);
  ASSERT_GE(shown_.size(), 5u);
  for (int i = 1; i <= 8; ++i) {
    // The line break after the value is what tells an enabled entry apart, since a disabled one
    // has the word disabled before it. VAT C is the third box, hence entry 3.
    const std::string entry = "entry ATMPVAT" + std::to_string(i) + " = \"0,00\"";
    EXPECT_TRUE(Contains(Shown(0), entry + "\n")) << "every entry enabled at opening: " << i;
    EXPECT_TRUE(Contains(Shown(2), entry + (i == 3 ? " disabled\n" : "\n"))) << "after clearing VAT C: " << i;
    EXPECT_TRUE(Contains(Shown(3), entry + "\n")) << "after ticking VAT C again: " << i;
  }
  EXPECT_TRUE(Contains(Shown(4), "window \"Zaprogramuj w drukarce\"")) << "F10 left the window open";
}

// DlgTH_payOut stands in the table twice and gtest refuses duplicate names, so the index is
// appended: DlgTH_payOut20 and DlgTH_payOut21. Inserting a row shifts the numbers of the rows
// after it.
INSTANTIATE_TEST_SUITE_P(Dialogs, EveryDialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

}  // namespace
}  // namespace kv
