// The currency-payment list and its form on real toolkit windows driven by the scripted cashier,
// over the seeded database: proposals, sums, permissions, cancelling and confirming, a currency
// chosen through the host's currency list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fiscal/windows/currency_payments.h"
#include "tests/fiscal/windows/payment_fixture.h"

namespace kv {
namespace {

using testing::D;
using tk::Script;

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// Tests here share one flow: SetUp loads the document and today's euro rate, a test queues the
// cashier's script in session_, Open() runs the list until the script closes it, and the checks
// read the table and shown_. The script has to be queued before Open(), which returns only once
// the window is closed.
class CurrencyPayments : public testing::PaymentTest {
 public:
  void SetUp() override {
    PaymentTest::SetUp();
    session_.SetTranscript([this](const std::string& shown) { shown_.push_back(shown); });
    // Today's euro is 4.1234.
    Exec("insert into KURSY_WALUT (SYM_WALUTY, DATA, KURS_SREDNI) values ('EUR', " +
         SqlLiteral(hostdb::TodayDayNumber()) + ", 4.1234)");
    Load(testing::HundredDocument());
  }
  // The last argument is document 50, whose rows the list shows. The result is 1 when the list is
  // confirmed with at least one row in it, and 0 when it is left with Esc or confirmed empty.
  uint8_t Open(double due = 100) { return FPrn_Zaplaty_wielo_wal_brw(due, 0, 50); }
  // Returns the nth text, counted from zero, that names the procedure, or an empty string when
  // there are fewer. The parentheses keep a procedure whose name is merely part of a longer one
  // from matching. The order inside the condition matters: seen goes up only for texts that match.
  std::string Shown(const std::string& procedure, int nth = 0) const {
    int seen = 0;
    for (const std::string& s : shown_)
      if (Contains(s, "(" + procedure + ")") && seen++ == nth) return s;
    return {};
  }
  // Searches from the end, for checks on a window as it stood after its last change; Shown() with
  // its default gives the window as it first appeared.
  std::string LastShown(const std::string& procedure) const {
    for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
      if (Contains(*it, "(" + procedure + ")")) return *it;
    return {};
  }
  // Window texts in the order they were shown; the tests rely on that order to tell a window's
  // first state from later ones.
  std::vector<std::string> shown_;
};

// The proposal has to cover the due. 100 / 4.1234 is 24.2518, and 24.25 EUR would be worth just
// 99.99, so the amount goes up by one cent to 24.26. That is worth 100.0337, stored as 100.03,
// which leaves 0.03 as RESZTA.
TEST_F(CurrencyPayments, ANewRowProposesTheEuroAmountAndRaisesItOnce) {
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Press("F10")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(), 1);
  // This is the form as it opened, before any key, so the amounts in it are the proposals
  // themselves.
  const std::string form = Shown(kCurrencyFormProcedure);
  EXPECT_TRUE(Contains(form, "window \"Dodawanie zapłaty walutowej\"")) << form;
  EXPECT_TRUE(Contains(form, "entry ZWW:KWOTA_WAL = \"24,26\" FOCUS")) << form;
  EXPECT_TRUE(Contains(form, "entry ZWW:KWOTA = \"100,03\" disabled")) << form;
  EXPECT_TRUE(Contains(form, "entry ZWW:PRZELICZNIK_WAL = \"4,123400\"")) << form;
  ASSERT_EQ(CurrencyRows(), 1);
  EXPECT_EQ(Value("select SYM_WAL from ZAPLATA_WIELO_WAL"), "EUR");
  EXPECT_EQ(D(Value("select KWOTA from ZAPLATA_WIELO_WAL").c_str()), D("100.03"));
  EXPECT_EQ(Value("select ID_UZYTKOWNIKA from ZAPLATA_WIELO_WAL"), "1") << "primed by the access object";
  EXPECT_EQ(Value("select FORMA_PLAT from ZAPLATA_WIELO_WAL"), "gotówka");
  // The first showing of the list comes before the row exists, so the sums have to be read from
  // the last one.
  const std::string list = LastShown(kCurrencyListProcedure);
  EXPECT_TRUE(Contains(list, "entry WPLATY_SUM = \"100,03\"")) << list;
  EXPECT_TRUE(Contains(list, "entry RESZTA = \"0,03\"")) << list;
  auto topics = session_.HelpTopics();
  ASSERT_FALSE(topics.empty());
  EXPECT_EQ(topics[0].topic, "kar_fin_kas.htm");
}

// At a rate of 3 the due of 100 gives 33.33, worth 99.99, so the proposal is again raised by a
// cent, to 33.34. Picking a currency therefore replaces both the rate and the euro amount proposed
// when the form opened.
TEST_F(CurrencyPayments, ACurrencyChosenFromTheHostsListIsProposedAtItsRate) {
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Button("WYBIERZ_WALUTE")
                   .Window("WALUTY_BRW").Choose("LISTA", "XTR").Button("Wybierz")
                   .Window(kCurrencyFormProcedure).Press("F10")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(Value("select SYM_WAL from ZAPLATA_WIELO_WAL"), "XTR");
  EXPECT_EQ(D(Value("select KWOTA_WAL from ZAPLATA_WIELO_WAL").c_str()), D("33.34"));
  EXPECT_EQ(D(Value("select PRZELICZNIK_WAL from ZAPLATA_WIELO_WAL").c_str()), D("3"));
}

// Esc in the host's list returns to the same form, which can still be saved with the euro it
// proposed at the start.
TEST_F(CurrencyPayments, LeavingTheHostsListKeepsTheCurrency) {
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Button("WYBIERZ_WALUTE")
                   .Window("WALUTY_BRW").Press("Esc")
                   .Window(kCurrencyFormProcedure).Press("F10")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(Value("select SYM_WAL from ZAPLATA_WIELO_WAL"), "EUR");
}

// A due of 0 leaves nothing to propose, so the amount is typed. Answering No goes back to the form
// with the 10,00 still in it, and the next F10 asks again, hence two boxes. After Yes the row is
// stored at 10 × 4.1234 = 41.234, rounded to 41.23.
TEST_F(CurrencyPayments, WithNothingRemainingNothingIsProposedAndSavingAsksFirst) {
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Type("ZWW:KWOTA_WAL", "10,00").Press("F10")
                   .Box(testing::kQuestionTitle).Answer("No")
                   .Window(kCurrencyFormProcedure).Press("F10")
                   .Box(testing::kQuestionTitle).Answer("Yes")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(0), 1);
  EXPECT_TRUE(Contains(Shown(kCurrencyFormProcedure), "entry ZWW:KWOTA_WAL = \"0,00\"")) << "nothing proposed";
  const auto boxes = session_.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            "Kwota bazowa pozostało jest równa 0.|Zatwierdzenie wpłaty walutowej spowoduje wygenerowanie zaliczki w "
            "rozrachunkach|i rozliczenie  jej dokumentem KW.|Czy kontynuować?");
  EXPECT_EQ(CurrencyRows(), 1);
  EXPECT_EQ(D(Value("select KWOTA from ZAPLATA_WIELO_WAL").c_str()), D("41.23"));
}

// The typed 0 replaces the euro proposal while the currency stays set, and that pair is what the
// form refuses. Esc then drops the new row, so the list is confirmed with no rows.
TEST_F(CurrencyPayments, ACurrencyWithoutAnAmountIsRefused) {
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Type("ZWW:KWOTA_WAL", "0").Press("F10")
                   .Box(testing::kWarningTitle).Answer("OK")
                   .Window(kCurrencyFormProcedure).Press("Esc")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(), 0) << "confirming an empty list";
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Proszę wpisać kwotę waluty!"}));
}

// BEZ_WALUTY clears the currency, sets the rate to 1 and opens KWOTA for typing, which is disabled
// while a currency is set. The 20 paid is less than the due of 100 and the list still returns 1:
// confirming does not require the due to be covered.
TEST_F(CurrencyPayments, AnAmountInTheHomeCurrencyIsTakenAsTyped) {
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Button("BEZ_WALUTY").Type("ZWW:KWOTA", "20,00").Press("F10")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(), 1);
  EXPECT_EQ(Value("select SYM_WAL from ZAPLATA_WIELO_WAL"), "");
  EXPECT_EQ(D(Value("select KWOTA from ZAPLATA_WIELO_WAL").c_str()), D("20"));
  EXPECT_EQ(D(Value("select PRZELICZNIK_WAL from ZAPLATA_WIELO_WAL").c_str()), D("1"));
}

// Document 50 starts with rows worth 40 and 20, so 40 of the 100 remains and the form saves its
// proposal without a question. Esc in the list then removes the new row together with the two that
// were there before it opened.
TEST_F(CurrencyPayments, CancellingDeletesOldRowsAndNewOnes) {
  AddCurrencyRow("EUR", "10", "4", "40");
  AddCurrencyRow("USD", "5", "4", "20");
  AddCurrencyRow("USD", "1", "4", "4", 51);
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Press("F10")
                   .Window(kCurrencyListProcedure).Press("Esc"));
  EXPECT_EQ(Open(), 0);
  EXPECT_TRUE(Contains(Shown(kCurrencyListProcedure), "list LISTA rows 2")) << Shown(kCurrencyListProcedure);
  EXPECT_EQ(CurrencyRows(), 0);
  EXPECT_EQ(CurrencyRows(51), 1) << "another document's rows stay";
}

// The rows sum to 80 + 40 = 120 against a due of 100, so RESZTA is 20. POZOSTALO stops at 0 and
// does not turn into -20 when the rows exceed the due. The form is left with Esc, so the two rows
// stay as they were.
TEST_F(CurrencyPayments, TheSumsOfTheRowsAgainstTheDue) {
  AddCurrencyRow("EUR", "20", "4", "80");
  AddCurrencyRow("USD", "10", "4", "40");
  session_.Add(Script()
                   .Window(kCurrencyListProcedure).Press("Ins")
                   .Window(kCurrencyFormProcedure).Press("Esc")
                   .Window(kCurrencyListProcedure).Press("F10"));
  EXPECT_EQ(Open(), 1);
  const std::string list = Shown(kCurrencyListProcedure);
  EXPECT_TRUE(Contains(list, "entry WPLATY_SUM = \"120,00\"")) << list;
  EXPECT_TRUE(Contains(list, "entry RESZTA = \"20,00\"")) << list;
  EXPECT_TRUE(Contains(list, "entry DO_ZAPLATY = \"100,00\"")) << list;
  EXPECT_TRUE(Contains(Shown(kCurrencyFormProcedure), "entry POZOSTALO = \"0,00\"")) << "nothing remains";
}

// The granted flag and the warning go together: a refused case carries the expected text, an
// allowed one an empty string, never null, because the test reads its first character.
struct PermissionCase {
  const char* name;
  const char* button;
  const char* permission;
  bool granted;
  const char* warning;  // empty: the form opens
};

// Lets gtest print a failing case by its name; it has to sit in the namespace of the type to be
// found.
std::ostream& operator<<(std::ostream& os, const PermissionCase& c) { return os << c.name; }

const PermissionCase kPermissions[] = {
    {"ChangeRefused", "Popraw", "OKasy", false, "Brak uprawnień na oglądanie danych kasy!"},
    {"ChangeAllowed", "Popraw", "OKasy", true, ""},
    {"DeleteRefused", "Usuń", "UKasy", false, "Brak uprawnień na usuwanie kas!"},
    {"DeleteAllowed", "Usuń", "UKasy", true, ""},
};

// CurrencyPayments is already a test class, so the parameter comes in through the interface class
// alone.
class Permissions : public CurrencyPayments, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(Permissions, ChangingAndDeletingNeedTheirPermissions) {
  const PermissionCase& c = GetParam();
  // The seeded user holds both permissions, so a refused case takes one away and an allowed case
  // changes nothing.
  if (!c.granted) Exec("delete from UPRAWNIENIE_UZYTKOWNIKA where NAZWA = " + SqlText(c.permission));
  AddCurrencyRow("EUR", "10", "4", "40");
  Script s;
  s.Window(kCurrencyListProcedure).Button(c.button);
  const bool change = std::string(c.button) == "Popraw";
  if (*c.warning) s.Box(testing::kWarningTitle).Answer("OK");
  else if (change) s.Window(kCurrencyFormProcedure).Type("ZWW:KWOTA_WAL", "12,00").Press("F10");
  else s.Box("Usuwanie wiersza").Answer("Yes");
  s.Window(kCurrencyListProcedure).Press("F10");
  session_.Add(s);
  const uint8_t result = Open();
  EXPECT_TRUE(session_.ScriptDone());
  if (*c.warning) {
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{c.warning}));
    EXPECT_EQ(CurrencyRows(), 1);
    EXPECT_EQ(result, 1);
  } else if (change) {
    EXPECT_TRUE(Contains(Shown(kCurrencyFormProcedure), "window \"Edycja zapłaty\""));
    EXPECT_TRUE(Contains(Shown(kCurrencyFormProcedure), "entry ZWW:KWOTA = \"40,00\" disabled"));
    // The row keeps the rate of 4 it was stored with; today's 4.1234 would have given 49.48.
    EXPECT_EQ(D(Value("select KWOTA from ZAPLATA_WIELO_WAL").c_str()), D("48")) << "12 × 4";
  } else {
    EXPECT_EQ(CurrencyRows(), 0);
    EXPECT_EQ(result, 0) << "the list is empty now";
  }
}

// Test names may hold only letters, digits and underscores, so the case name is used and not the
// button caption, which has Polish letters.
INSTANTIATE_TEST_SUITE_P(Buttons, Permissions, ::testing::ValuesIn(kPermissions),
                         [](const auto& info) { return std::string(info.param.name); });

// The amounts are 80, 40 and 120 in order of insertion, so neither sorted order can come from
// leaving the rows alone. The first click sorts upwards (USD, EUR, CHF), the second reverses it.
// Index 0 of shown_ is the list as opened, 1 and 2 are the list after each click.
TEST_F(CurrencyPayments, TheHeadingsSortTheRows) {
  AddCurrencyRow("EUR", "20", "4", "80");
  AddCurrencyRow("USD", "10", "4", "40");
  AddCurrencyRow("CHF", "30", "4", "120");
  session_.Add(Script().Window(kCurrencyListProcedure).Header("LISTA", 4).Header("LISTA", 4).Press("Esc"));
  EXPECT_EQ(Open(), 0);
  ASSERT_GE(shown_.size(), 3u);
  const std::string up = shown_[1], down = shown_[2];
  EXPECT_LT(up.find("USD"), up.find("EUR")) << up;
  EXPECT_LT(up.find("EUR"), up.find("CHF")) << up;
  EXPECT_LT(down.find("CHF"), down.find("EUR")) << down;
  EXPECT_LT(down.find("EUR"), down.find("USD")) << down;
  EXPECT_TRUE(Contains(down, "Kwota[-]")) << down;
}

}  // namespace
}  // namespace kv
