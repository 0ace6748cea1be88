#pragma once
// The host database itself: its schema, the demo data, its stored procedures and functions.
//
// Conventions of the schema (schema.sql):
// - Dates and times are REAL day numbers (days since 1900-01-01, the database's day number) in
//   columns declared DATETIME; a host day number is that + 36163. Columns that hold host day
//   numbers themselves (ARTYKUL.PROMOCJA_OD, PROMOCJA_DO) are INTEGER.
// - Amounts, prices, rates and quantities are REAL (never integer division); ids INTEGER.
// - Text columns compare with the host collation (COLLATE KVHOST).
// - Every key that the host's table access objects use is in Keys() below.
//
// Tables the runtime reads (agreed with common/krvrun.h):
//   PARAMETR_KONF(KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC): 's' rows have ID_UZYTKOWNIKA 0.
//   UPRAWNIENIE_UZYTKOWNIKA(ID_UZYTKOWNIKA, NAZWA, P1..P5): NULL in Pk = any qualifier k.
//   HASLO_FUNKCJI(NAZWA_FUNKCJI, SOL, SKROT, ITERACJE): salted hashes only.
//   FORMAT_NUMERACJI(KLASA, ID_TYPU, ID_REJESTRU, FORMAT, FLAGA1, FLAGA2, FLAGA3): ID_REJESTRU 0
//     is the format for any register. FORMAT: "#" runs are the sequence number zero-padded to
//     the run's length, "RRRR" the year, "MM" the month; FLAGA1 1 restarts the sequence every
//     month (else every year); FLAGA2 2 means "no format" (approval keeps the given NUMER, or
//     gives "<signature>/<n>/<year>" when it is empty).
//   STAWKA_VAT(KOD_VAT, STAWKA): "ZW" and "NP" are there with 0.
//   WALUTY(SYM_WALUTY, NAZWA, MNOZNIK_WALUTY, NUMER),
//   KURSY_WALUT(ID_KURSU, SYM_WALUTY, DATA, KURS_SREDNI, KURS_KUPNA, KURS_SPRZEDAZY): the
//     statements of the system name these columns; a rate holds from its DATA on, per
//     MNOZNIK_WALUTY units. The database function KV_Func_PodajKursWaluty(symbol, host day)
//     gives the rate of one unit (1 for "PLN" and "", NULL when none is known).
//   zaznaczone(id_sesji, uzycie, id, ilosc).
#include <cstdint>
#include <string>
#include <vector>

#include "common/export.h"
#include "platform/host/sql/connection.h"

namespace kv::hostdb {

// Creates every table and view of the host database (idempotent: objects that exist stay).
// Needs the host collation and functions on the connection (kv::sql::OpenSqlite registers them).
KV_EXPORT bool ApplySchema(kv::sql::Connection& db, std::string& error);

// The schema script as it is applied (SQLite dialect).
KV_EXPORT const std::string& SchemaScript();
// The same schema rendered for PostgreSQL, with the host's functions first; and applied.
KV_EXPORT bool RenderPostgresSchema(std::string& script, std::string& error);
KV_EXPORT bool ApplyPostgresSchema(kv::sql::Connection& db, std::string& error);
// One trigger in SQLite's words (BEFORE or AFTER, a WHEN, a body that may RAISE(ABORT, ...)) as
// PostgreSQL's trigger function and trigger.
KV_EXPORT bool RenderPostgresTrigger(const std::string& trigger, std::string& script, std::string& error);

// A key of a host table, as the table access objects name it ("ECR:PK_ECR" is table ECR,
// key PK_ECR).
struct TableKey {
  std::string table;
  std::string name;
  std::vector<std::string> columns;
  bool unique = true;
};
KV_EXPORT const std::vector<TableKey>& Keys();
// The key of a table by its name, or nullptr.
KV_EXPORT const TableKey* FindKey(const std::string& table, const std::string& name);

// A demo of 100,000 articles takes a few seconds (one transaction of multi-row inserts); a
// benchmark that needs one warehouse only sets secondWarehouseShare to 0.
struct DemoOptions {
  uint32_t seed = 20240501;
  int articleCount = 300;          // articles of the first warehouse (at least the 20 fixed ones)
  int secondWarehouseShare = 3;    // every n-th article is also in the second warehouse; 0 none
  std::string computerName;        // this computer; empty: DefaultComputerName()
  std::string remoteComputerName = "KASA2";
  std::string remotePrinterAddress = "127.0.0.1";  // computer that serves KASA2's printer
  int remotePrinterPort = 6789;    // its printer service port (ECR.NO_MASTER)
  int64_t today = 0;               // database day number of "today"; 0: the clock's local date
  bool documents = true;           // sales documents, orders, warehouse documents
  bool familyPrinters = false;     // the printers of this computer per operations window (ids 20-27)
  bool listedPrinters = false;     // the printers the printer list tells apart (ids 11-13)
};

// Fills a database with the schema applied with the demo company. Deterministic for a given
// seed and day. Runs in one transaction: on failure nothing is left behind.
KV_EXPORT bool GenerateDemoData(kv::sql::Connection& db, const DemoOptions& options,
                                std::string& error);

// A workstation of the demo shop that kvhost demo --workstations runs: its computer name and a
// fiscal printer of its own (type 243, bound to it), on its own port or served over the network.
struct DemoWorkstation {
  std::string computerName;
  int64_t printerId = 0;
  std::string printerAddress;  // empty: on the workstation's own port; else the printer service's computer
  int printerPort = 0;         // the printer service's port
};
// The n-th workstation (from 1): "STANOWISKO-01", its printer demo::kFirstWorkstationPrinterId + n - 1.
KV_EXPORT DemoWorkstation DemoWorkstationOf(int n);
// Writes the workstations and their printers into a demo database in one transaction; rows of
// the same computer names and printer ids written before are replaced.
KV_EXPORT bool AddDemoWorkstations(kv::sql::Connection& db, const std::vector<DemoWorkstation>& workstations,
                                   std::string& error);

// The computer name the demo binds its devices to when none is given: the Linux host name
// cut to 19 characters.
KV_EXPORT std::string DefaultComputerName();

// Today as a database day number (local time, whole day).
KV_EXPORT int64_t TodayDayNumber();

// Registers the stored procedures and the database functions, once per process (later calls
// do nothing). Call before the first connection opens.
//
// Procedures (CALL name(args)):
//   WX_SumujDokumentHandlowy(id, kind 's', pricing basis 'Brutto'|'Netto', store 0|1)
//     -> one row WARTOSC_NETTO, DO_ZAPLATY, WARTOSC_VAT, WARTOSC_BRUTTO; sums the positions
//     per VAT code (INTER_DOKH_VAT) and, with store 1, writes the totals into the document.
//     A received position (RODZAJ_POZYCJI 'P': returned packaging) counts against the total.
//     DO_ZAPLATY is the gross value less WARTOSC_ZALICZKI for a document that settles advances.
//   WX_ZatwierdzDokumentHandlowy(47 arguments, approve:: below) -> one row NUMER. Stores the
//     document, approves it and its warehouse documents, books the stock once (with
//     AKTUALIZUJ_STANY 1) and refreshes its VAT breakdown; approving again updates it.
//   WX_ZatwierdzZmianyDokumentuHandlowego(39 arguments, approve_changes::) -> one row NUMER;
//     the same for the arguments it carries (FISKALNY_OK and ID_KASY are not among them).
//   PQ_NadajNumerParagonu(id) -> one row NUMER_PARAGONU; keeps a number already given.
//   WX_NadajIndeksKatalogowy(company, warehouse, category, catalogue mask, trade mask,
//     catalogue index, trade index) -> one row INDEKS_KATALOGOWY, INDEKS_HANDLOWY.
// Functions:
//   KV_Func_PodajCeneBruttoPLN(price, currency, host day) -> price in PLN, 2 places
//   KV_Func_PodajKursWaluty(currency, host day) -> rate of one unit
//   KV_Func_PodajNrSeriiPozRozch(issue position id) -> series number of its delivery ('')
//   KV_Func_PodajDateWaznosciPozRozch(issue position id) -> best-before date of its delivery
//   KV_Func_PrePaidGSM(position id) -> the top-up text ("GSM ..."), '' when none
//   KV_Func_SkladnikiZleceniaProd(user) -> table id_zlecenia, id_artykulu, ilosc,
//     numer_zlecenia: components of the production orders the user marked (usage 601)
KV_EXPORT void RegisterHostObjects();

// Positions of the approval arguments that the procedures read: the document columns they
// store. Numbers are plain, texts quoted; a "sign" argument is 0 for a negative amount, else 2;
// dates are host day numbers (0: no date). An empty NUMER gets the next number of the format.
namespace approve {
// WX_ZatwierdzDokumentHandlowy, 1-based.
enum Arg : int {
  kId = 1, kTypeId = 2, kNumber = 3, kFormat = 4, kFlag1 = 5, kFlag2 = 6, kFlag3 = 7,
  kCompany = 8, kRegister = 9 /* ID_REJESTRU */, kPaymentForm = 10, kRemarks = 11 /* UWAGI */,
  kDocumentDate = 12 /* DATA_DOKUMENTU */, kIssueDate = 13 /* DATA_WYSTAWIENIA */,
  kSaleDate = 14 /* DATA_SPRZEDAZY */, kContractor = 15, kPayer = 16, kReceivedBy = 17 /* ODEBRAL */,
  kInformation = 18 /* INFORMACJA */, kDiscountAbs = 19 /* RABAT_KWOTA */, kDiscountSign = 20,
  kDueDate = 21 /* TERMIN_PLAT */, kNet = 22 /* WARTOSC_NETTO */, kCashPaid = 23 /* ZAPLACONO_GOTOWKA */,
  kZero24 = 24, kVatAbs = 25 /* WARTOSC_VAT */, kVatSign = 26, kGrossAbs = 27 /* WARTOSC_BRUTTO */,
  kMarker = 28 /* ZNACZNIK_X */, kCurrency = 29 /* SYM_WALUTY */, kRate = 30 /* KURS_WALUTY */,
  kSequence = 31 /* LP_DOKUMENTU */, kNetCurrency = 32 /* WARTOSC_NETTO_WAL */,
  kGrossCurrency = 33 /* WARTOSC_BRUTTO_WAL */, kTypeSignature = 34 /* TYP...SYGNATURA */,
  kPricingBasis = 35 /* LICZONY_OD */, kEmpty36 = 36, kZero37 = 37, kZero38 = 38,
  kFiscal = 39 /* FISKALNY_OK */, kCashDesk = 40 /* ID_KASY */, kUser = 41 /* ID_UZYTKOWNIKA */,
  kEmployee = 42 /* ID_PRACOWNIKA */, kKind = 43 /* RODZAJ_DOKUMENTU */, kOrder = 44 /* ID_ZAMOWIENIA */,
  kUpdateStock = 45 /* AKTUALIZUJ_STANY, set 1 */, kPriceCorrection = 46 /* KOREKTA_CEN, set 0 */,
  kZero47 = 47, kCount = 47
};
}  // namespace approve
namespace approve_changes {
// WX_ZatwierdzZmianyDokumentuHandlowego, 1-based: the approval's arguments 1, 2, 3, 10..23, 0,
// 25, 27..35, FIFO_LIFO, 0, 0, 8, 9, 41..46.
enum Arg : int {
  kId = 1, kTypeId = 2, kNumber = 3, kPaymentForm = 4, kRemarks = 5, kDocumentDate = 6,
  kIssueDate = 7, kSaleDate = 8, kContractor = 9, kPayer = 10, kReceivedBy = 11, kInformation = 12,
  kDiscountAbs = 13, kDiscountSign = 14, kDueDate = 15, kNet = 16, kCashPaid = 17, kZero18 = 18,
  kVatAbs = 19, kGrossAbs = 20, kMarker = 21, kCurrency = 22, kRate = 23, kSequence = 24,
  kNetCurrency = 25, kGrossCurrency = 26, kTypeSignature = 27, kPricingBasis = 28, kFifoLifo = 29,
  kZero30 = 30, kZero31 = 31, kCompany = 32, kRegister = 33, kUser = 34, kEmployee = 35, kKind = 36,
  kOrder = 37, kUpdateStock = 38, kPriceCorrection = 39, kCount = 39
};
}  // namespace approve_changes

// Mark usage of production orders (the system's own codes are 1, 4, 102, 120, 202, 301, 305, 333).
inline constexpr int kProductionOrderUsage = 601;

// Ids of the demo data, for kvhost and tests.
namespace demo {
inline constexpr int64_t kCompanyId = 1;
inline constexpr int64_t kWarehouseId = 1;          // "Magazyn główny"
inline constexpr int64_t kSecondWarehouseId = 2;    // "Sklep"
inline constexpr int64_t kUserId = 1;               // administrator
inline constexpr int64_t kCashierUserId = 2;
inline constexpr int64_t kCashDeskId = 1;
inline constexpr int64_t kRetailPriceListId = 1;    // "Detaliczna"
inline constexpr int64_t kRetailContractorId = 1;   // "Sprzedaż detaliczna"
inline constexpr int64_t kFiscalPrinterId = 1;      // ECR of this computer, type 243
inline constexpr int64_t kRemoteFiscalPrinterId = 2;  // ECR of the second workstation
inline constexpr int64_t kScannerId = 3;            // barcode scanner of this computer, on
inline constexpr int64_t kScaleId = 4;              // electronic scale of this computer, off
inline constexpr int64_t kLabelPrinterId = 5;       // system label printer of this computer
inline constexpr int64_t kCashRegisterId = 8;       // cash register of this computer, on
inline constexpr int64_t kPluScaleId = 9;           // PLU scale of this computer, on
inline constexpr int32_t kCashRegisterType = 61;
inline constexpr int32_t kPluScaleType = 101;
inline constexpr int64_t kSecondScannerId = 6;      // scanner of this computer on COM1, not bound
inline constexpr int64_t kDataCollectorId = 7;      // USB data collector of this computer, not bound
inline constexpr int64_t kBoundCollectorId = 30;    // data collector of this computer on COM6, on
inline constexpr int64_t kTerminalPrinterId = 10;    // printer with the payment terminal of KASA3
inline constexpr int64_t kNeverProgrammedArticleId = 5;  // of the first 40, never in the cash register
inline constexpr int32_t kFiscalPrinterType = 243;
// Printers of this computer (DemoOptions.familyPrinters), one per kind of operations window to
// show, not bound to it (the default printer stays kFiscalPrinterId): TM 217; F6 204, 231, 255, 260; TH 200, 221, 222.
inline constexpr int64_t kTmPrinterId = 20;
inline constexpr int64_t kF6PrinterId = 21;     // type 204: amounts asked before the cash reports
inline constexpr int64_t kGiPrinterId = 22;     // type 231: cashier log-in and programming
inline constexpr int64_t kUpPrinterId = 23;     // type 255: cashier start and end printouts
inline constexpr int64_t kF6FooterPrinterId = 24;  // type 260: footer and invoice signature
inline constexpr int64_t kThPrinterId = 25;     // type 200: the daily report asks no date
inline constexpr int64_t kThDatedPrinterId = 26;   // type 221: the daily report asks its date
inline constexpr int64_t kTh222PrinterId = 27;  // type 222: seven rates in its status
inline constexpr int64_t kFirstWorkstationPrinterId = 100;  // printers of the workstations of a shop run
// Printers the printer list tells apart (DemoOptions.listedPrinters), none bound here: the second workstation's printer shared
// by every computer of the company (listed here), an Ethernet printer of this computer (type 264
// at 192.168.1.10, port 6001), and a printer of another company (never listed).
inline constexpr int64_t kSharedFiscalPrinterId = 11;
inline constexpr int64_t kNetworkFiscalPrinterId = 12;
inline constexpr int64_t kOtherCompanyPrinterId = 13;
inline constexpr int32_t kNetworkFiscalPrinterType = 264;
inline constexpr int64_t kNetworkPrinterAddress = 3232235786;  // 192.168.1.10 packed
inline constexpr int64_t kNetworkPrinterPort = 6001;
inline constexpr int64_t kOtherCompanyId = 2;
inline constexpr int64_t kReceiptDocumentId = 1;    // receipt, approved, not printed yet
inline constexpr int64_t kPrintedReceiptId = 2;     // receipt already printed
inline constexpr int64_t kInvoiceDocumentId = 3;    // VAT invoice paid by transfer
inline constexpr int64_t kAdvanceInvoiceId = 4;     // advance invoice
inline constexpr int64_t kDepositReceiptId = 5;     // receipt with deposits (returnable packaging)
inline constexpr int64_t kDiscountReceiptId = 6;    // discounted line and a fractional quantity
inline constexpr int64_t kUnapprovedReceiptId = 7;  // receipt being issued (not approved)
inline constexpr int64_t kPrepaidReceiptId = 8;     // receipt with a prepaid phone top-up
inline constexpr int64_t kSettlementInvoiceId = 9;  // invoice that settles the advance invoice
inline constexpr int64_t kIssuedDepositReceiptId = 11;  // being issued: bottles sold, a crate taken back
inline constexpr int64_t kIssuedCardReceiptId = 12;     // being issued, paid "karta kredytowa"
inline constexpr int64_t kReceiptTypeId = 1;        // "PA"
inline constexpr int64_t kInvoiceTypeId = 2;        // "FV"
inline constexpr int64_t kAdvanceInvoiceTypeId = 3; // "FZ"
inline constexpr int64_t kNumberedReceiptTypeId = 4;  // "PR": the receipt number is the number
inline constexpr const char* kRemoteComputerName = "KASA2";
inline constexpr const char* kTerminalComputerName = "KASA3";
inline constexpr const char* kRetailContractorName = "Sprzedaż detaliczna";
}  // namespace demo

}  // namespace kv::hostdb
