// The host database's stored procedures and functions, called as the system calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/host/hostdb/hostdb_fixture.h"

namespace kv::hostdb::testing {
namespace {

// Turns text into an SQL string literal. A quote inside is doubled, so O'X becomes 'O''X', and an
// empty text becomes a pair of quotes that still fills its place in an argument list.
std::string Q(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Splits one row at '|' and reads the fields as doubles, so "51.03|57.82" gives two values. A
// field that is no number, such as NULL or an error text, reads as 0 and then fails the
// comparison. Tests that index the result rely on the call having returned enough fields.
std::vector<double> Numbers(const std::string& row) {
  std::vector<double> values;
  std::stringstream in(row);
  for (std::string field; std::getline(in, field, '|');) values.push_back(std::strtod(field.c_str(), nullptr));
  return values;
}

// The arguments must already be SQL text. A comma is put in only once some text has been gathered,
// so an empty argument has to arrive as the quotes Q makes and not as an empty string.
std::string Join(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : ",") + arg;
  return text;
}

// Runs on the demo data, loaded after the base set-up and before each test. The expected numbers,
// stocks and counters are those of this data, and within a test they also depend on the calls made
// before.
class ProcedureTest : public HostDbTest {
 protected:
  void SetUp() override {
    HostDbTest::SetUp();
    LoadDemo(20);
  }

  // The approval call of the document being issued, with the values a till sends.
  std::vector<std::string> ApproveArgs(int64_t id, int64_t type, const std::string& format, int flag2 = 0) {
    namespace A = approve;
    // Positions not set below are sent as 0, so the list has its full length of 47 whatever the
    // test cares about. A shorter list is refused by the procedure.
    std::vector<std::string> a(A::kCount, "0");
    // The position constants count from 1, as the procedure's parameters do, hence the k - 1 into
    // the vector.
    auto set = [&a](int k, std::string value) { a[static_cast<size_t>(k - 1)] = std::move(value); };
    set(A::kId, std::to_string(id));
    set(A::kTypeId, std::to_string(type));
    set(A::kNumber, Q(""));
    set(A::kFormat, Q(format));
    set(A::kFlag2, std::to_string(flag2));
    set(A::kCompany, "1");
    set(A::kPaymentForm, Q("gotówka"));
    set(A::kRemarks, Q(""));
    // Four dates go out as the same day number. The due date comes back from the table as
    // 2024-05-15, which shows that the procedure turns the number into a date.
    for (int k : {A::kDocumentDate, A::kIssueDate, A::kSaleDate, A::kDueDate}) set(k, std::to_string(kHostToday));
    set(A::kContractor, "1");
    set(A::kPayer, "1");
    set(A::kReceivedBy, Q("Jan O'Brien"));
    set(A::kInformation, Q(""));
    set(A::kDiscountAbs, "1.5");
    set(A::kNet, "8.79");
    set(A::kCashPaid, "9.87");
    set(A::kVatAbs, "1.08");
    set(A::kVatSign, "2");
    set(A::kGrossAbs, "9.87");
    set(A::kCurrency, Q("PLN"));
    set(A::kRate, "1");
    set(A::kTypeSignature, Q("PA"));
    set(A::kPricingBasis, Q("Brutto"));
    set(A::kEmpty36, Q(""));
    set(A::kFiscal, "1");
    set(A::kCashDesk, "1");
    set(A::kUser, "1");
    set(A::kEmployee, "2");
    set(A::kUpdateStock, "1");
    return a;
  }

  // The change call has its own shorter list of 39 arguments in another order, so it takes its
  // positions from approve_changes. The payer is 4 here and 1 in the approval, which lets a test
  // see that the change was stored.
  std::vector<std::string> ChangesArgs(int64_t id, const std::string& form, const std::string& method) {
    namespace C = approve_changes;
    std::vector<std::string> a(C::kCount, "0");
    auto set = [&a](int k, std::string value) { a[static_cast<size_t>(k - 1)] = std::move(value); };
    set(C::kId, std::to_string(id));
    set(C::kTypeId, "1");
    set(C::kNumber, Q(""));
    set(C::kPaymentForm, Q(form));
    for (int k : {C::kRemarks, C::kReceivedBy, C::kInformation, C::kCurrency, C::kTypeSignature}) set(k, Q(""));
    for (int k : {C::kDocumentDate, C::kIssueDate, C::kSaleDate, C::kDueDate}) set(k, std::to_string(kHostToday));
    set(C::kContractor, "1");
    set(C::kPayer, "4");
    set(C::kGrossAbs, "9.87");
    set(C::kPricingBasis, Q("Brutto"));
    set(C::kFifoLifo, Q(method));
    set(C::kCompany, "1");
    set(C::kUser, "1");
    set(C::kUpdateStock, "1");
    return a;
  }

  // A refused call comes back as text too, so the same helper serves tests that compare a result
  // and tests that look for a message in it.
  std::string Call(const std::string& procedure, const std::vector<std::string>& args) {
    return Rows("CALL " + procedure + "(" + Join(args) + ")");
  }
};

TEST_F(ProcedureTest, SumsPositionsPerVatRate) {
  // The four numbers are net, amount due, VAT and gross: 51.03 + 6.79 = 57.82. Summing on the net
  // basis moves net and gross by 0.01, to 51.02 and 57.81, while the VAT stays 6.79.
  EXPECT_EQ(Numbers(Rows("Call WX_SumujDokumentHandlowy(1,'s','Brutto',0)")),
            (std::vector<double>{51.03, 57.82, 6.79, 57.82}));
  EXPECT_EQ(Numbers(Rows("Call WX_SumujDokumentHandlowy(1,'s','Netto',0)")),
            (std::vector<double>{51.02, 57.81, 6.79, 57.81}));
  // A document that settles an advance invoice is due its gross value less the advance.
  EXPECT_EQ(Numbers(Rows("Call WX_SumujDokumentHandlowy(9,'s','Brutto',1)")),
            (std::vector<double>{1016.91, 681.64, 164.73, 1181.64}));
  // An advance invoice without positions keeps its breakdown.
  EXPECT_EQ(Numbers(Rows("Call WX_SumujDokumentHandlowy(4,'s','Brutto',1)")),
            (std::vector<double>{417.79, 500, 82.21, 500}));
  // The codes sort as text, so 23 comes before 8. The two nets add up to the 417.79 returned
  // above: 325.2 + 92.59.
  EXPECT_EQ(Rows("select KOD_VAT, NETTO from INTER_DOKH_VAT where ID_DOKUMENTU_HANDLOWEGO = 4 order by KOD_VAT"),
            "23|325.2;8|92.59");
}

TEST_F(ProcedureTest, StoresTheSumsOnlyWhenAsked) {
  // The quantity is changed behind the stored totals, so a computed sum and a stored one can be
  // told apart.
  ASSERT_TRUE(db_->Execute("update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set ILOSC = 2 where ID_DOK_HANDLOWEGO = 1 and ID_ARTYKULU = 6"));
  Rows("Call WX_SumujDokumentHandlowy(1,'s','Brutto',0)");
  // With 0 as the last argument the stored gross is still the old 57.82 after the call.
  EXPECT_EQ(Number("select WARTOSC_BRUTTO from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), 57.82);
  // With 1 the same sum is also written. Index 3 is the gross, which the changed quantity raises
  // from 57.82 to 76.81.
  EXPECT_EQ(Numbers(Rows("Call WX_SumujDokumentHandlowy(1,'s','Brutto',1)"))[3], 76.81);
  EXPECT_EQ(Number("select WARTOSC_BRUTTO from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), 76.81);
  // The breakdown per VAT rate is rewritten together with the total.
  EXPECT_EQ(Number("select BRUTTO from INTER_DOKH_VAT where ID_DOKUMENTU_HANDLOWEGO = 1 and KOD_VAT = '23'"), 47.97);
}

// An undiscounted price keeps its four places, so the sum is the receipt's: 3.4567 x 2 = 6.91.
TEST_F(ProcedureTest, AnUndiscountedPriceIsNotRoundedBeforeTheQuantity) {
  ASSERT_TRUE(db_->Execute("update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set ILOSC = 2, PRZELICZNIK = 1, CENA_BRUTTO = 3.4567, "
                           "RABAT = 0, RABAT2 = 0 where ID_DOK_HANDLOWEGO = 1"));
  // Leaves a single position, the one with the lowest id, so that the total is the rounding of one
  // product.
  ASSERT_TRUE(db_->Execute("delete from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = 1 and ID_POZ_DOK_MAG <> "
                           "(select min(ID_POZ_DOK_MAG) from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = 1)"));
  // 3.4567 x 2 = 6.9134 gives 6.91. Rounding the price to 3.46 first would give 6.92.
  EXPECT_EQ(Numbers(Rows("Call WX_SumujDokumentHandlowy(1,'s','Brutto',0)"))[3], 6.91);
}

TEST_F(ProcedureTest, SumRefusesWhatItCannotSum) {
  EXPECT_NE(Rows("Call WX_SumujDokumentHandlowy(999,'s','Brutto',1)").find("Brak dokumentu handlowego"),
            std::string::npos);
  // A wrong number of arguments is reported with the number expected, here 4.
  EXPECT_NE(Rows("Call WX_SumujDokumentHandlowy(1,'s')").find("oczekiwano 4"), std::string::npos);
  // An id beyond any integer names no document; it is never converted undefined.
  for (const char* id : {"1e30", "-1e300", "'1e30'"}) {
    EXPECT_NE(Rows(std::string("Call WX_SumujDokumentHandlowy(") + id + ",'s','Brutto',1)").find("Brak dokumentu handlowego"),
              std::string::npos)
        << id;
  }
  EXPECT_EQ(Rows("Call WX_SumujDokumentHandlowy(1,'x','Brutto',1)").rfind("ERROR", 0), 0u);
  // An unknown VAT code fails the call and leaves the document as it was.
  ASSERT_TRUE(db_->Execute("update POZYCJA_DOKUMENTU_MAGAZYNOWEGO set ILOSC = 5, KOD_VAT = 'XX' where "
                           "ID_DOK_HANDLOWEGO = 1 and ID_ARTYKULU = 6"));
  EXPECT_NE(Rows("Call WX_SumujDokumentHandlowy(1,'s','Brutto',1)").find("'XX'"), std::string::npos);
  // The failing code is met after the quantity was changed to 5, yet the gross is still 57.82 and
  // the two breakdown rows remain, so a failed call leaves no half-written sums.
  EXPECT_EQ(Number("select WARTOSC_BRUTTO from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), 57.82);
  EXPECT_EQ(Scalar("select count(*) from INTER_DOKH_VAT where ID_DOKUMENTU_HANDLOWEGO = 1"), "2");
}

TEST_F(ProcedureTest, ApprovalNumbersAndStoresTheDocumentAndBooksTheStockOnce) {
  // The type's counter stands at 5 in the demo data, so '#' becomes 6 and RRRR the year.
  EXPECT_EQ(Call("WX_ZatwierdzDokumentHandlowy", ApproveArgs(7, 1, "PA/#/RRRR")), "PA/6/2024");
  // The discount is sent as 1.5 and stored as -1.5. The receiver's name comes back with a single
  // quote, the doubling having been undone by the SQL parser.
  EXPECT_EQ(Rows("select NUMER, LP_DOKUMENTU, ZATWIERDZONY, FISKALNY_OK, ODEBRAL, ID_KASY, ID_PRACOWNIKA, "
                 "RABAT_KWOTA, TERMIN_PLAT from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 7"),
            "PA/6/2024|6|1|1|Jan O'Brien|1|2|-1.5|2024-05-15 00:00:00.000");
  EXPECT_EQ(Number("select STAN from ARTYKUL where ID_ARTYKULU = 1"), 119);
  EXPECT_EQ(Number("select STAN from ARTYKUL where ID_ARTYKULU = 7"), 598);
  // The warehouse document that belongs to the sales document is approved in the same call.
  EXPECT_EQ(Scalar("select ZATWIERDZONY from DOKUMENT_MAGAZYNOWY where ID_DOKUMENTU_HANDLOWEGO = 7"), "1");
  EXPECT_EQ(Scalar("select count(*) from INTER_DOKH_VAT where ID_DOKUMENTU_HANDLOWEGO = 7"), "2");

  // The changes keep the number and the fiscal flag, store what they carry, and book nothing twice.
  ASSERT_TRUE(db_->Execute("update DOKUMENT_HANDLOWY set FISKALNY_OK = 0 where ID_DOKUMENTU_HANDLOWEGO = 7"));
  EXPECT_EQ(Call("WX_ZatwierdzZmianyDokumentuHandlowego", ChangesArgs(7, "karta kredytowa", "LIFO")), "PA/6/2024");
  // The fiscal flag was set back to 0 just before, so a 0 here proves that the change call does
  // not touch it. The cash desk stays 1 although the change call does not set it.
  EXPECT_EQ(Rows("select NUMER, FORMA_PLATNOSCI, FISKALNY_OK, METODA_ROZCHODU, ID_PLATNIKA, ID_KASY from "
                 "DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 7"),
            "PA/6/2024|karta kredytowa|0|LIFO|4|1");
  // Still the 119 left by the approval, though the change call also carries the update-stock
  // argument.
  EXPECT_EQ(Number("select STAN from ARTYKUL where ID_ARTYKULU = 1"), 119);
}

TEST_F(ProcedureTest, ApprovalFollowsTheNumberingFormat) {
  // Three '#' pad the sequence to three digits and MM gives the month in two: 3 becomes 003 and
  // May 05.
  EXPECT_EQ(Call("WX_ZatwierdzDokumentHandlowy", ApproveArgs(7, 2, "FV/###/MM/RRRR")), "FV/003/05/2024");
  ASSERT_TRUE(db_->Execute("update DOKUMENT_HANDLOWY set NUMER = '' where ID_DOKUMENTU_HANDLOWEGO = 7"));
  // Without a format the number is the type's signature, a sequence and the year.
  std::vector<std::string> args = ApproveArgs(7, 1, "", 2);
  // The constant is a one-based position, so direct access to the vector needs the same - 1 as the
  // setter.
  args[approve::kTypeSignature - 1] = Q("PAR");
  EXPECT_EQ(Call("WX_ZatwierdzDokumentHandlowy", args), "PAR/6/2024");
  // A number given is kept.
  args[approve::kNumber - 1] = Q("RĘCZNY/1");
  EXPECT_EQ(Call("WX_ZatwierdzDokumentHandlowy", args), "RĘCZNY/1");
}

TEST_F(ProcedureTest, ApprovalRefusesBadCallsAndChangesNothing) {
  std::vector<std::string> args = ApproveArgs(7, 1, "PA/#/RRRR");
  // One argument short: 46 of 47. The same list is reused below for the change call, which expects
  // 39.
  args.pop_back();
  EXPECT_NE(Call("WX_ZatwierdzDokumentHandlowy", args).find("oczekiwano 47"), std::string::npos);
  EXPECT_NE(Call("WX_ZatwierdzDokumentHandlowy", ApproveArgs(77, 1, "PA/#/RRRR")).find("Brak dokumentu"),
            std::string::npos);
  EXPECT_NE(Call("WX_ZatwierdzZmianyDokumentuHandlowego", args).find("oczekiwano 39"), std::string::npos);
  EXPECT_EQ(Scalar("select ZATWIERDZONY from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 7"), "0");
  // The counter still reads 5, so a refused approval uses up no number and leaves no gap in the
  // sequence.
  EXPECT_EQ(Scalar("select WARTOSC from LICZNIK where NAZWA = 'NUMER/1/0/2024'"), "5");
}

TEST_F(ProcedureTest, ReceiptNumberIsGivenOnce) {
  EXPECT_EQ(Rows("CALL PQ_NadajNumerParagonu(1)"), "PAR/1/2/2024");
  // A repeated call returns the stored number and takes no new one, which is why document 5 gets 3
  // further down.
  EXPECT_EQ(Rows("CALL PQ_NadajNumerParagonu(1)"), "PAR/1/2/2024");
  EXPECT_EQ(Scalar("select NUMER_PARAGONU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 1"), "PAR/1/2/2024");
  EXPECT_EQ(Rows("CALL PQ_NadajNumerParagonu(2)"), "PAR/1/1/2024");
  EXPECT_EQ(Rows("CALL PQ_NadajNumerParagonu(5)"), "PAR/1/3/2024");
  EXPECT_NE(Rows("CALL PQ_NadajNumerParagonu(404)").find("Brak dokumentu"), std::string::npos);
}

TEST_F(ProcedureTest, CatalogueIndexFollowsTheMasksAndSkipsUsedIndexes) {
  const std::string call = "CALL WX_NadajIndeksKatalogowy(1,1,";
  // The calls build on each other: an index handed out is not given again, so the same call yields
  // 0002 and then 0003.
  EXPECT_EQ(Rows(call + "1,'','','','')"), "PIE-0002|");
  EXPECT_EQ(Rows(call + "1,'','','','')"), "PIE-0003|");
  EXPECT_EQ(Rows(call + "1,'','','ABC-1','H-9')"), "ABC-1|H-9");
  // A wished index is kept if it is free, as ABC-1 was. PIE-0001 is taken, so the mask supplies
  // the next one, 0004.
  EXPECT_EQ(Rows(call + "1,'','','PIE-0001','')"), "PIE-0004|");
  EXPECT_EQ(Rows(call + "1,'T-##','H-####','','')"), "T-01|H-0001");
  // A category without a mask numbers with six digits, after the highest six-digit index.
  EXPECT_EQ(Rows(call + "8,'','','','')"), "000019|");
  // The mask is 19 letters and 5 digits, 24 characters, and is refused with an error rather than
  // cut.
  EXPECT_EQ(Rows(call + "1,'ABCDEFGHIJKLMNOPQRS#####','','','')").rfind("ERROR", 0), 0u);
}

TEST_F(ProcedureTest, CurrencyRatesAndPricesInTheHomeCurrency) {
  // The newest rate up to day 45425, counted from 1900-01-01 and so 2024-05-15, comes first and is
  // what the function has to return.
  const double eur = Number("select KURS_SREDNI from KURSY_WALUT where SYM_WALUTY = 'EUR' and DATA <= 45425 "
                            "order by DATA desc");
  const double huf = Number("select KURS_SREDNI from KURSY_WALUT where SYM_WALUTY = 'HUF' and DATA <= 45425 "
                            "order by DATA desc");
  const std::string day = std::to_string(kHostToday);
  EXPECT_DOUBLE_EQ(Number("select dbo.KV_Func_PodajKursWaluty('EUR', " + day + ")"), eur);
  // The table quotes this currency per 100 units, so the function divides by 100. The currency
  // code matches in lower case and with a trailing blank.
  EXPECT_DOUBLE_EQ(Number("select dbo.KV_Func_PodajKursWaluty('huf ', " + day + ")"), huf / 100);
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajKursWaluty('PLN', " + day + ")"), "1");
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajKursWaluty('XYZ', " + day + ")"), "NULL");
  // Thirty days earlier no rate applies, and the answer is NULL, not the nearest later rate.
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajKursWaluty('EUR', " + std::to_string(kHostToday - 30) + ")"), "NULL");
  const double price = Number("select dbo.KV_Func_PodajCeneBruttoPLN(1.20, 'EUR', " + day + ")");
  // A converted price is rounded to two places. A price in the home currency passes through
  // unrounded, as 12.345 shows on the next line.
  EXPECT_DOUBLE_EQ(price, std::round(1.20 * eur * 100) / 100);
  EXPECT_DOUBLE_EQ(Number("select dbo.KV_Func_PodajCeneBruttoPLN(12.345, 'PLN', " + day + ")"), 12.345);
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajCeneBruttoPLN(NULL, 'EUR', " + day + ")"), "NULL");
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajCeneBruttoPLN(5, 'XYZ', " + day + ")"), "NULL");
}

TEST_F(ProcedureTest, IssuePositionsTakeSeriesAndDateFromTheirDelivery) {
  // The position's id is looked up inside the call, so the test does not depend on how the demo
  // data numbers its positions.
  const std::string position =
      "(select ID_POZ_DOK_MAG from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = 6 and ID_ARTYKULU = 4)";
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajNrSeriiPozRozch(" + position + ")"), "S-2024-001");
  EXPECT_EQ(Number("select dbo.KV_Func_PodajDateWaznosciPozRozch(" + position + ")"), kToday + 30);
  // For an unknown position the series is an empty text but the date is NULL.
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajNrSeriiPozRozch(123456)"), "");
  EXPECT_EQ(Scalar("select dbo.KV_Func_PodajDateWaznosciPozRozch(123456)"), "NULL");
}

TEST_F(ProcedureTest, PrepaidTopUpText) {
  const std::string position =
      "(select ID_POZ_DOK_MAG from POZYCJA_DOKUMENTU_MAGAZYNOWEGO where ID_DOK_HANDLOWEGO = 8 and ID_ARTYKULU = 11)";
  // The blank before the parenthesis is part of the form the system sends. Lines are parted by
  // carriage return and line feed.
  EXPECT_EQ(Scalar("select dbo.KV_Func_PrePaidGSM (" + position + ")"),
            "GSM SiećKom\r\nKod doładowania: 1234-5678-9012\r\nNumer seryjny: GSM0000001\r\nWażny do: 2025-05-15");
  EXPECT_EQ(Scalar("select dbo.KV_Func_PrePaidGSM (1)"), "");
}

TEST_F(ProcedureTest, ProductionOrderComponentsOfTheUsersMarks) {
  // The function serves as a table and takes the user whose marks count. User 2 yields no rows and
  // no error.
  EXPECT_EQ(Rows("select id_artykulu, ilosc, numer_zlecenia from KV_Func_SkladnikiZleceniaProd(1) pzlec"),
            "3|10|ZP/1/2024;2|5|ZP/1/2024;17|4|ZP/1/2024");
  EXPECT_EQ(Rows("select id_artykulu from KV_Func_SkladnikiZleceniaProd(2)"), "");
  EXPECT_EQ(Rows("select count(*) from artykul a, (select pzlec.id_artykulu idart from "
                 "KV_Func_SkladnikiZleceniaProd(1) pzlec) t where t.idart = a.id_artykulu"),
            "3");
}

}  // namespace
}  // namespace kv::hostdb::testing
