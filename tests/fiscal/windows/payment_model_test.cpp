// The payment model of the end-of-bill dialogs over the seeded database: proposals with a rate,
// the validation chains, acceptance with a rate and the rows it records, and the exact
// arithmetic of amounts times a rate.
#include <gtest/gtest.h>

#include <string>

#include "fiscal/windows/payment_model.h"
#include "tests/fiscal/windows/payment_fixture.h"

namespace kv::pay {
namespace {

using testing::D;

// ---- arithmetic ----

struct ArithmeticCase {
  const char* name;
  // The home value of `units` units of the currency. The amounts are written as text and converted
  // with D, so no binary fraction enters the exact comparisons.
  const char* average;
  int units;
  const char* due;
  const char* foreign;  // due ÷ rate to 0.01
  const char* covered;  // raised by the rate rule
  const char* home;     // covered × rate to 0.01
};

std::ostream& operator<<(std::ostream& os, const ArithmeticCase& c) { return os << c.name; }

// PerHundredUnits traced: 1.09 / 100 is 0.0109 per unit, and 100 / 0.0109 rounds to 9174.31. That
// is worth 99.999979, still short, so it is raised to 9174.32, worth 100.000088 or 100.00. In
// Fractions, 0.03 × 0.3333 is 0.009999, just under 0.01, so 0.04 is needed.
const ArithmeticCase kArithmetic[] = {
    {"ThreeForOne", "3", 1, "100", "33.33", "33.34", "100.02"},
    {"FourPlaces", "4.1234", 1, "100", "24.25", "24.26", "100.03"},
    {"PerHundredUnits", "1.09", 100, "100", "9174.31", "9174.32", "100"},
    {"ExactAlready", "4", 1, "100", "25", "25", "100"},
    {"Fractions", "0.3333", 1, "0.01", "0.03", "0.04", "0.01"},
};

// The leading :: is needed because inside kv a plain testing:: means kv::testing.
class Arithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

// Follows the order of a proposal: divide the due by the rate, raise the result until it covers
// the due, then convert it back. Each step takes the value computed before it, so an error early
// in the chain also shows in the later checks.
TEST_P(Arithmetic, ForeignAmountRateRuleAndHomeAmountAreExact) {
  const ArithmeticCase& c = GetParam();
  const Rate rate{D(c.average), Decimal(c.units)};
  const Decimal foreign = ForeignAmount(D(c.due), rate);
  EXPECT_EQ(foreign, D(c.foreign));
  const Decimal covered = RaiseToCover(foreign, rate, D(c.due));
  EXPECT_EQ(covered, D(c.covered));
  EXPECT_EQ(HomeAmount(covered, rate), D(c.home));
  // The rule behind the raise: the covering amount is worth at least the due, compared on the
  // product and not on the rounded home amount. ExactAlready is the case of equality, 25 × 4 =
  // 100.
  EXPECT_GE(CompareHome(covered, rate, D(c.due)), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, Arithmetic, ::testing::ValuesIn(kArithmetic),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RateArithmetic, AProductJustBelowTheDueIsBelowItEvenWhereSixPlacesWouldRoundItUp) {
  // 9174.31 × 0.0109 = 99.999979: six places of the unit rate times the amount, rounded to
  // six places, would still be below; 0.00000005 short must not count as reaching.
  const Rate rate{D("1.09"), Decimal(100)};
  // Rounded to two places, 99.999979 would read as 100.00 and seem to cover the due, so the
  // comparison cannot be made on the rounded home amount.
  EXPECT_LT(CompareHome(D("9174.31"), rate, D("100")), 0);
  const Rate tight{D("0.999999"), Decimal(1)};
  EXPECT_LT(CompareHome(D("100.00"), tight, D("99.9999995")), 0) << "99.9999 < 99.9999995";
}

// Both forms give the rate of one unit, so 1.09 for 100 units becomes 0.0109. The literal is for
// SQL, with a point and no padding, while the shown text has four places, a decimal comma and a
// space between thousands.
TEST(RateArithmetic, RatesOfOneUnitAsLiteralsAndAsShown) {
  EXPECT_EQ(RateLiteral({D("3"), Decimal(1)}), "3");
  EXPECT_EQ(RateLiteral({D("1.09"), Decimal(100)}), "0.0109");
  EXPECT_EQ(RateLiteral({D("4.1234"), Decimal(1)}), "4.1234");
  EXPECT_EQ(RateText({D("3"), Decimal(1)}), "3,0000");
  EXPECT_EQ(RateText({D("1234.5"), Decimal(1)}), "1 234,5000");
  EXPECT_EQ(RateText({D("1.09"), Decimal(100)}), "0,0109");
}

// 9 000 000 000 000 × 1000 is 9 × 10^15, beyond the range of the type. The conversion throws
// instead of returning a wrapped amount, so callers that convert typed amounts have to be ready
// for the exception.
TEST(RateArithmetic, AHomeAmountBeyondTheDecimalsRangeThrows) {
  const Rate rate{D("1000"), Decimal(1)};
  EXPECT_THROW(HomeAmount(D("9000000000000"), rate), DecimalOverflow);
}

// The two dialogs disagree on purpose in this table. The extended one takes card forms in either
// letter case and the exact "przelew", but not "przelew bankowy". The terminal one takes "karta
// kredytowa", trailing blanks included, and refuses both "karta płatnicza" and "przelew".
TEST(PaymentForms, CardFormsOfBothDialogs) {
  for (const char* f : {"karta kredytowa", "karta płatnicza", "KARTA Visa", "przelew"}) EXPECT_TRUE(IsCardForm(f)) << f;
  for (const char* f : {"gotówka", "pobranie", "przelew bankowy", ""}) EXPECT_FALSE(IsCardForm(f)) << f;
  EXPECT_TRUE(IsTerminalCardForm("karta kredytowa  "));
  EXPECT_FALSE(IsTerminalCardForm("karta płatnicza"));
  EXPECT_FALSE(IsTerminalCardForm("przelew"));
}

// ---- the model on the database ----

class Model : public testing::PaymentTest {
 public:
  // Returns an opened model over a fresh document of 100.00. Load has to come before the
  // constructor, because Fields() reads the thread's buffer that Load fills.
  PaymentModel Open(Dialog dialog = Dialog::Extended, const char* form = "gotówka") {
    testing::DocumentSpec d = testing::HundredDocument();
    d.paymentForm = form;
    Load(d);
    PaymentModel m(dialog, Fields());
    m.Open();
    return m;
  }
};

struct ProposalCase {
  const char* name;
  const char* form;
  const char* currency;
  // Cash and card are in the chosen currency, while the change is in the home currency: 33.34 XTR
  // leaves 0.02 PLN.
  const char* cash;
  const char* card;
  const char* change;
  const char* info;
  const char* warning;  // empty: none
};

std::ostream& operator<<(std::ostream& os, const ProposalCase& c) { return os << c.name; }

// The change here is what the window shows before acceptance, so the 0.02 that acceptance later
// drops is still visible. A card form puts the same proposal into the card and leaves the cash at
// zero. A currency without a rate brings back the plain due in PLN, with no conversion text.
const ProposalCase kProposals[] = {
    {"ThreeForOne", "gotówka", "XTR", "33.34", "0", "0.02",
     "Suma płatności po przeliczeniu : 100,02 PLN wg kursu : 3,0000", ""},
    {"FourPlaces", "gotówka", "XTQ", "24.26", "0", "0.03",
     "Suma płatności po przeliczeniu : 100,03 PLN wg kursu : 4,1234", ""},
    {"PerHundredUnits", "gotówka", "XHU", "9174.32", "0", "0",
     "Suma płatności po przeliczeniu : 100,00 PLN wg kursu : 0,0109", ""},
    {"CardFormTakesTheProposal", "karta kredytowa", "XTR", "0", "33.34", "0.02",
     "Suma płatności po przeliczeniu : 100,02 PLN wg kursu : 3,0000", ""},
    {"NoRateIsRefusedAndPlnComesBack", "gotówka", "XNR", "100", "0", "0", "", "Brak kursu waluty XNR."},
    {"HomeCurrency", "gotówka", "PLN", "100", "0", "0", "", ""},
};

class Proposal : public Model, public ::testing::WithParamInterface<ProposalCase> {};

TEST_P(Proposal, ChoosingACurrencyProposesTheAmounts) {
  const ProposalCase& c = GetParam();
  PaymentModel m = Open(Dialog::Extended, c.form);
  const Answer a = m.CurrencyAccepted(c.currency);
  EXPECT_EQ(m.cash(), D(c.cash));
  EXPECT_EQ(m.card(), D(c.card));
  EXPECT_EQ(m.change(), D(c.change));
  EXPECT_EQ(m.info(), c.info);
  EXPECT_EQ(a.text, c.warning);
  // A refusal has to leave the model in the home currency as well as give the text. Otherwise the
  // amounts would be in PLN under a foreign symbol.
  if (*c.warning) {
    EXPECT_EQ(a.box, BoxKind::Warning);
    EXPECT_EQ(m.currency(), "PLN");
    EXPECT_TRUE(m.homeCurrency());
  }
}

INSTANTIATE_TEST_SUITE_P(Currencies, Proposal, ::testing::ValuesIn(kProposals),
                         [](const auto& info) { return std::string(info.param.name); });

// A rate of 5 exists, but dividing it by zero units gives no rate for one unit. The model answers
// as it does for a missing rate and proposes the due in PLN.
TEST_F(Model, AMultiplierOfZeroIsACurrencyWithoutARate) {
  AddCurrency("XZM", 0, "5");
  PaymentModel m = Open();
  const Answer a = m.CurrencyAccepted("XZM");
  EXPECT_EQ(a.text, "Brak kursu waluty XZM.");
  EXPECT_TRUE(m.homeCurrency());
  EXPECT_EQ(m.cash(), D("100"));
}

// One payment as typed, followed by the first refusal expected: its kind of box, its text and the
// control that gets the focus. Cash and card are in the case's currency.
struct ValidationCase {
  const char* name;
  Dialog dialog;
  const char* form;
  const char* currency;
  const char* cash;
  const char* card;
  BoxKind box;
  const char* text;
  Control focus;
  bool cardFirst = false;  // the card typed before the cash (else the card completes the cash)
};

std::ostream& operator<<(std::ostream& os, const ValidationCase& c) { return os << c.name; }

// Change must stay below the cash: 50 cash and 100 card leave 50, which is not below 50, so the
// card is refused. In XTR, 10 cash is worth 30 and a card of 33.34 is worth 100.02, leaving 30.02.
// A card of 33.34 passes although it is worth more than the due, because it is the smallest amount
// that covers it. 33.35 is one cent too many.
const ValidationCase kValidation[] = {
    {"CashShort", Dialog::Extended, "gotówka", "PLN", "99.99", "0", BoxKind::Warning, kTooLittleOnAccept, Control::Cash},
    {"CashEnough", Dialog::Extended, "gotówka", "PLN", "100", "0", BoxKind::None, "", Control::None},
    {"CardAboveDue", Dialog::Extended, "karta kredytowa", "PLN", "0", "100.01", BoxKind::Warning,
     kCardTooMuchOnAccept, Control::Card},
    {"CardZeroCashCovers", Dialog::Extended, "karta kredytowa", "PLN", "100", "0", BoxKind::Message, kCardZero,
     Control::Card},
    {"ChangeNotBelowCash", Dialog::Extended, "karta kredytowa", "PLN", "50", "100", BoxKind::Message, kChangeTooBig,
     Control::Card},
    {"CardAndCashSplit", Dialog::Extended, "karta kredytowa", "PLN", "40", "60", BoxKind::None, "", Control::None},
    {"TransferIsACardForm", Dialog::Extended, "przelew", "PLN", "0", "0", BoxKind::Warning, kTooLittleOnAccept,
     Control::Cash},
    {"ProposedCardInCurrencyPasses", Dialog::Extended, "karta kredytowa", "XTR", "0", "33.34", BoxKind::None, "",
     Control::None},
    {"CardOneCentTooManyInCurrency", Dialog::Extended, "karta kredytowa", "XTR", "0", "33.35", BoxKind::Warning,
     kCardTooMuchOnAccept, Control::Card},
    {"CashShortInCurrency", Dialog::Extended, "gotówka", "XTR", "33.33", "0", BoxKind::Warning, kTooLittleOnAccept,
     Control::Cash},
    {"ChangeNotBelowCashInCurrency", Dialog::Extended, "karta kredytowa", "XTR", "10", "33.34", BoxKind::Message,
     kChangeTooBig, Control::Card},
    {"TerminalCardAboveDue", Dialog::Terminal, "karta kredytowa", "PLN", "0", "100.01", BoxKind::Warning,
     kCardTooMuch, Control::Card},
    {"TerminalCardZero", Dialog::Terminal, "karta kredytowa", "PLN", "100", "0", BoxKind::Message, kCardZero,
     Control::Card},
    {"TerminalPaymentCardIsNoCardForm", Dialog::Terminal, "karta płatnicza", "PLN", "100", "0", BoxKind::None, "",
     Control::None},
    {"TerminalShort", Dialog::Terminal, "karta kredytowa", "PLN", "30", "60", BoxKind::Warning, kTooLittleOnAccept,
     Control::Cash, true},
};

class Validation : public Model, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, TheFirstRefusalWithItsKindAndFocus) {
  const ValidationCase& c = GetParam();
  PaymentModel m = Open(c.dialog, c.form);
  if (std::string(c.currency) != "PLN") m.CurrencyAccepted(c.currency);
  // The order matters because accepting one amount can change the other. In TerminalShort, a card
  // of 60 typed last would complete the cash of 30 and hide the shortage. Typed first, it leaves
  // 30 + 60 = 90 against a due of 100.
  if (c.cardFirst) {
    m.CardAccepted(D(c.card));
    m.CashAccepted(D(c.cash));
  } else {
    m.CashAccepted(D(c.cash));
    m.CardAccepted(D(c.card));
  }
  // The answers given while typing are ignored above, because only the check made on acceptance is
  // under test. Its texts for a shortage differ from those given on entry.
  const Answer a = m.Validate();
  EXPECT_EQ(a.box, c.box) << a.text << " (cash " << m.cash().ToString() << ", card " << m.card().ToString() << ")";
  EXPECT_EQ(a.text, c.text);
  EXPECT_EQ(a.focus, c.focus);
}

INSTANTIATE_TEST_SUITE_P(Payments, Validation, ::testing::ValuesIn(kValidation),
                         [](const auto& info) { return std::string(info.param.name); });

// Traces one session: the card opens at 100, cash of 30 lowers it to 70, and a card of 55 then
// raises the cash to 45. Each entry keeps the sum at the due, so the change stays at zero.
TEST_F(Model, CashCompletesTheProposedCardAndCardCompletesTheCash) {
  PaymentModel m = Open(Dialog::Extended, "karta kredytowa");
  EXPECT_EQ(m.card(), D("100"));
  EXPECT_EQ(m.CashAccepted(D("30")).box, BoxKind::None);
  EXPECT_EQ(m.card(), D("70")) << "the card held the due: it takes the rest";
  EXPECT_EQ(m.CardAccepted(D("55")).box, BoxKind::None);
  EXPECT_EQ(m.cash(), D("45"));
  EXPECT_EQ(m.change(), D("0"));
  EXPECT_EQ(m.CardAccepted(D("0")).text, kTooLittle) << "45 alone is short: that comes first";
  // Once the cash alone covers the due, the shortage no longer hides the second rule, and a zero
  // card under a card form is refused for itself.
  m.CashAccepted(D("100"));
  const Answer zero = m.CardAccepted(D("0"));
  EXPECT_EQ(zero.text, kCardZero);
  EXPECT_EQ(zero.focus, Control::Card);
}

// After 10 XTR, worth 30, there are 70 PLN left to cover. 70 / 3 rounds to 23.33, worth only
// 69.99, so the card gets 23.34, worth 70.02. The total of 100.02 leaves 0.02 of change.
TEST_F(Model, InACurrencyTheCompletedAmountStillCoversTheDue) {
  PaymentModel m = Open(Dialog::Extended, "karta kredytowa");
  m.CurrencyAccepted("XTR");
  EXPECT_EQ(m.CashAccepted(D("10")).box, BoxKind::None);
  EXPECT_EQ(m.card(), D("23.34")) << "33.34 in all, 100.02 PLN";
  EXPECT_EQ(m.change(), D("0.02"));
}

struct AcceptCase {
  const char* name;
  const char* form;
  const char* currency;
  const char* cash;
  const char* card;
  // Paid, change and cardHome are in the home currency, while cash and card above are in the
  // chosen one.
  const char* paid;
  const char* change;
  const char* cardHome;
  const char* rowHome;  // KWOTA of the row recorded; empty: no row
};

std::ostream& operator<<(std::ostream& os, const AcceptCase& c) { return os << c.name; }

// RealChange: 40 × 3 is 120, and its 20 of change is well above one cent of XTR, so it is kept.
// CardAndCash: the card is worth 70.02, so the cash row gets 29.98 instead of 10 × 3 = 30, and the
// two add up to exactly the due. A payment by card alone records no row, and neither does cash in
// PLN.
const AcceptCase kAccepts[] = {
    // 33.34 × 3 = 100.02: two cents of change are below one cent of the currency (0.03).
    {"SmallChangeIsNone", "gotówka", "XTR", "33.34", "0", "100", "0", "0", "100"},
    {"RealChange", "gotówka", "XTR", "40", "0", "120", "20", "0", "120"},
    {"CardOnlyPaysTheDue", "karta kredytowa", "XTR", "0", "33.34", "100", "0", "100", ""},
    {"CardAndCash", "karta kredytowa", "XTR", "10", "23.34", "100", "0", "70.02", "29.98"},
    {"PerHundredUnits", "gotówka", "XHU", "9174.32", "0", "100", "0", "0", "100"},
    {"HomeCurrency", "gotówka", "PLN", "150", "0", "150", "50", "0", ""},
};

class Acceptance : public Model, public ::testing::WithParamInterface<AcceptCase> {};

// Checks the settlement handed back and the row Accept stores for currency cash together, since
// both must describe the same payment.
TEST_P(Acceptance, PaidChangeCardAndTheCurrencyRow) {
  const AcceptCase& c = GetParam();
  PaymentModel m = Open(Dialog::Extended, c.form);
  // The currency comes before the amounts, because choosing it replaces them with a new proposal.
  if (std::string(c.currency) != "PLN") m.CurrencyAccepted(c.currency);
  m.CardAccepted(D(c.card));
  m.CashAccepted(D(c.cash));
  Settlement s;
  const Answer a = m.Accept(s);
  ASSERT_TRUE(a.ok()) << a.text;
  EXPECT_EQ(s.paid, D(c.paid));
  EXPECT_EQ(s.change, D(c.change));
  EXPECT_EQ(s.card, D(c.cardHome));
  // The home currency is reported as an empty string, not as "PLN".
  EXPECT_EQ(s.currency, std::string(c.currency) == "PLN" ? "" : c.currency);
  if (*c.rowHome) {
    ASSERT_EQ(CurrencyRows(), 1);
    EXPECT_EQ(D(Value("select KWOTA from ZAPLATA_WIELO_WAL where ID_DOKUMENTU_HANDLOWEGO = 50").c_str()),
              D(c.rowHome));
    EXPECT_EQ(D(Value("select KWOTA_WAL from ZAPLATA_WIELO_WAL where ID_DOKUMENTU_HANDLOWEGO = 50").c_str()),
              D(c.cash));
    EXPECT_EQ(Value("select SYM_WAL from ZAPLATA_WIELO_WAL where ID_DOKUMENTU_HANDLOWEGO = 50"), c.currency);
    EXPECT_EQ(Value("select ID_UZYTKOWNIKA from ZAPLATA_WIELO_WAL where ID_DOKUMENTU_HANDLOWEGO = 50"), "1");
  } else {
    EXPECT_EQ(CurrencyRows(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Payments, Acceptance, ::testing::ValuesIn(kAccepts),
                         [](const auto& info) { return std::string(info.param.name); });

// Takes the last statement sent during acceptance, which must be the insert. The amounts have a
// decimal point and the rate is that of one unit, 0.0109, even though XHU is quoted per 100 units.
TEST_F(Model, TheRowInsertStatementAsSent) {
  PaymentModel m = Open();
  m.CurrencyAccepted("XHU");
  Settlement s;
  const std::vector<std::string> sent = Sent([&] { ASSERT_TRUE(m.Accept(s).ok()); });
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(),
            "insert into ZAPLATA_WIELO_WAL (ID_DOKUMENTU_HANDLOWEGO, KWOTA_WAL, SYM_WAL, PRZELICZNIK_WAL, KWOTA, "
            "ID_UZYTKOWNIKA, ID_ROZRACHUNKU, FORMA_PLAT) values (50,9174.32,'XHU',0.0109,100,1,0,'gotówka')");
}

// BeginAuthorization only decides and gives the amount to ask for, converted to PLN: 33.34 × 3 =
// 100.02. The caller reports the outcome through AuthorizationDone, which locks the payment. A
// second request is then turned down with the focus on the cash.
TEST_F(Model, AuthorizationInACurrencyAsksForTheHomeAmount) {
  PaymentModel m = Open(Dialog::Extended, "karta kredytowa");
  m.CurrencyAccepted("XTR");
  Decimal amount;
  const Answer a = m.BeginAuthorization(amount);
  ASSERT_TRUE(a.authorize) << a.text;
  EXPECT_EQ(amount, D("100.02"));
  EXPECT_EQ(m.AuthorizationDone(true).focus, Control::Accept);
  EXPECT_TRUE(m.paymentLocked());
  const Answer again = m.BeginAuthorization(amount);
  EXPECT_EQ(again.text, kAlreadyAuthorized);
  EXPECT_EQ(again.focus, Control::Cash);
}

// In this dialog Accept refuses an unauthorized card and does not authorize it by itself. After
// the refusal the same model can still be authorized and accepted, with no amounts entered again.
TEST_F(Model, TheTerminalRefusesAnUnauthorizedCardOnAcceptance) {
  PaymentModel m = Open(Dialog::Terminal, "karta kredytowa");
  Settlement s;
  const Answer a = m.Accept(s);
  EXPECT_EQ(a.text, kNotAuthorized);
  EXPECT_EQ(a.box, BoxKind::Warning);
  m.AuthorizationDone(true);
  ASSERT_TRUE(m.Accept(s).ok());
  EXPECT_EQ(s.card, D("100"));
  EXPECT_EQ(s.paid, D("100"));
}

struct ListCase {
  const char* name;
  int64_t contractor;
  const char* form;
  bool permission;
  const char* items;  // empty: the full list of active forms
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << c.name; }

// Without the permission, a named contractor is offered cash and credit card, plus the document's
// own form when it is neither of these. So a cash document gives two items and a transfer gives
// three. The retail contractor keeps the full list either way.
const ListCase kLists[] = {
    {"NamedWithoutPermission", 2, "gotówka", false, "gotówka|karta kredytowa"},
    {"NamedTransferWithoutPermission", 2, "przelew", false, "gotówka|karta kredytowa|przelew"},
    {"NamedCashOnDeliveryWithoutPermission", 2, "pobranie", false, "gotówka|karta kredytowa|pobranie"},
    {"RetailWithoutPermission", 1, "przelew", false, ""},
    {"NamedWithPermission", 2, "przelew", true, ""},
};

class FormList : public Model, public ::testing::WithParamInterface<ListCase> {};

TEST_P(FormList, ThePermissionRestrictsNamedContractorsOnly) {
  const ListCase& c = GetParam();
  // Removed before the model is opened, so the opening already sees the permission missing.
  if (!c.permission) Exec("delete from UPRAWNIENIE_UZYTKOWNIKA where NAZWA = 'DokHandlFormaPlat'");
  testing::DocumentSpec d = testing::HundredDocument();
  d.contractor = c.contractor;
  d.paymentForm = c.form;
  Load(d);
  PaymentModel m(Dialog::Extended, Fields());
  m.Open();
  // The full list is not written out in the table but taken from PaymentFormItems(), so the case
  // still holds when the demo data gains or loses a form. The restricted lists have no closing
  // bar, unlike the full one.
  EXPECT_EQ(m.formItems(), *c.items ? std::string(c.items) : PaymentFormItems());
}

INSTANTIATE_TEST_SUITE_P(Contractors, FormList, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Model, ListsEndWithABarAndHoldEveryActiveForm) {
  const std::string forms = PaymentFormItems();
  // rfind with position 0 can match only at the start, so this is a prefix test: the common forms
  // come first and in this order.
  EXPECT_EQ(forms.rfind("gotówka|karta kredytowa|przelew|", 0), 0u) << forms;
  EXPECT_EQ(forms.find("akredytywa"), std::string::npos) << "inactive";
  EXPECT_EQ(forms.back(), '|');
  std::vector<Currency> currencies;
  const std::string items = CurrencyItems(currencies);
  EXPECT_EQ(items.rfind("PLN|EUR|", 0), 0u) << items;
  bool hundred = false;
  // The call fills the vector along with the text. Units have to arrive with each currency, since
  // a quotation for 100 units would otherwise be taken as the rate of one.
  for (const Currency& c : currencies) hundred |= c.symbol == "HUF" && c.units == Decimal(100);
  EXPECT_TRUE(hundred) << "the units come with the list";
}

// Opening alone fills in the payer and takes the 30 days from that payer's record, not from the
// retail contractor on the document. The due date follows as the issue date plus 30, and the card
// stays off because this is no card form.
TEST_F(Model, ARetailSalePaidByInstalmentsGetsThePayerAndItsTerm) {
  Exec("update KONTRAHENT set TERMIN_ZOBOWIAZAN = 30 where ID_KONTRAHENTA = 3");
  PaymentModel m = Open(Dialog::Terminal, "sprzedaż ratalna");
  EXPECT_EQ(m.document().payer, 3) << "PłatnikSprzRat";
  EXPECT_EQ(m.termDays(), 30);
  EXPECT_EQ(m.document().dueDate, m.document().issueDate + 30);
  EXPECT_EQ(m.cardState(), 0);
}

// Checks on the model what the dialog test sees in the window: an empty form becomes cash for the
// full due, with card state 0 and the focus on the cash.
TEST_F(Model, NoFormOpensAsCashWithTheCardOff) {
  PaymentModel m = Open(Dialog::Extended, "");
  EXPECT_EQ(m.form(), "gotówka");
  EXPECT_EQ(m.cash(), D("100"));
  EXPECT_EQ(m.cardState(), 0);
  EXPECT_EQ(m.openingFocus(), Control::Cash);
  EXPECT_TRUE(m.otherCashEnabled());
}

}  // namespace
}  // namespace kv::pay
