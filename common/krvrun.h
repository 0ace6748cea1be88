#pragma once
// The host's shared runtime as the system calls it: SQL on the calling thread's connection,
// configuration parameters, permissions, function passwords, numbering formats, VAT and
// currency look-ups, marks, message boxes, list icons, and the literal helper that every
// statement of the system is built with.
//
// Every operation acts for the calling thread: its connection, its result files (VAX, VAX1,
// VAX2 in common/temra_files.h), its error code and its statement log.
//
// Tables of the host database that the runtime reads (created by the host schema):
//   PARAMETR_KONF(KLUCZ, POZIOM, ID_UZYTKOWNIKA, WARTOSC)
//       configuration parameters; POZIOM 's' rows are system-wide (ID_UZYTKOWNIKA 0),
//       POZIOM 'u' rows belong to the user in ID_UZYTKOWNIKA.
//   UPRAWNIENIE_UZYTKOWNIKA(ID_UZYTKOWNIKA, NAZWA, P1, P2, P3, P4, P5)
//       one row per permission granted to a user; P1..P5 restrict it to qualifier values,
//       NULL in Pk grants it for any value of qualifier k.
//   HASLO_FUNKCJI(NAZWA_FUNKCJI, SOL, SKROT, ITERACJE)
//       function passwords as PBKDF2-HMAC-SHA256 hashes (salt and hash in hex); never the text.
//   FORMAT_NUMERACJI(KLASA, ID_TYPU, ID_REJESTRU, FORMAT, FLAGA1, FLAGA2, FLAGA3)
//       numbering formats of documents; ID_REJESTRU 0 is the format for any second identifier.
//   STAWKA_VAT(KOD_VAT, STAWKA)
//       VAT rate in percent of each VAT symbol.
//   WALUTY(SYM_WALUTY, MNOZNIK_WALUTY, ...), KURSY_WALUT(SYM_WALUTY, DATA, KURS_SREDNI, ...)
//       currency rates for MNOZNIK_WALUTY units; DATA is a DATETIME, the rate holds from then on.
//   zaznaczone(id_sesji, uzycie, id, ilosc)
//       marks: id_sesji is the user id.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"

namespace kv {

// ---- the database of the process ----

// The database file every thread opens its own connection to (set by the host program before
// the first statement). Changing it closes nothing already open on other threads; a thread
// reopens on its next statement.
KV_EXPORT void SetDatabasePath(std::string path);
KV_EXPORT std::string DatabasePath();
// Closes the calling thread's result files and connection (they reopen on demand).
KV_EXPORT void CloseThreadConnection();

// ---- error state of the calling thread ----

inline constexpr int kErrNoError = 0;
inline constexpr int kErrRecordNotAvailable = 33;  // no row (end of rows, nothing open)
inline constexpr int kErrRecordNotFound = 35;      // a keyed fetch found nothing
inline constexpr int kErrFileNotOpen = 37;         // a table access object used before Open
inline constexpr int kErrNoDatabase = 89;          // no connection could be opened
inline constexpr int kErrDatabase = 90;            // the database reported a failure

KV_EXPORT int ErrorCode();              // 0 after a success
KV_EXPORT std::string FileError();      // the text shown to the user after a failure
KV_EXPORT int FileErrorCode();          // the database's own code of the last failure
KV_EXPORT int64_t ChangedRows();        // rows the last EXECSQL inserted, changed or deleted
KV_EXPORT void SetRuntimeError(int code, std::string text);  // for the runtime's own layers
KV_EXPORT void ClearRuntimeError();

// ---- statement log of the calling thread (for checks of the exact texts sent) ----

KV_EXPORT void EnableStatementLog(bool on);
KV_EXPORT const std::vector<std::string>& StatementLog();
KV_EXPORT void ClearStatementLog();

// ---- SQL ----

// Runs one statement; rows wait in the thread's VAX (replacing what was open). Sets the error
// code (0 success) and the file-error text. Returns the error code.
// A statement holding a NUL byte (a text the literal helper refused) is not sent: it fails with
// kErrDatabase and kRefusedLiteralText.
KV_EXPORT int EXECSQL(std::string_view statement);
// First column of the first row as text; empty when there is none or on failure (no failure is
// reported, except a statement holding a NUL byte: empty, with the error set as EXECSQL sets
// it). Also for statements that return no rows. FUNCSQL2 is the same; both use a statement of
// their own, so the thread's open VAX selection stays as it was.
KV_EXPORT std::string FUNCSQL(std::string_view statement);
KV_EXPORT std::string FUNCSQL2(std::string_view statement);
// Releases the thread's open result in VAX.
KV_EXPORT void CLOSESQL();
// Advances VAX to its next row and fills its record: error code 0 with a row, else non-zero
// (no more rows, nothing open, or a database failure). True when a row came.
KV_EXPORT bool NextSqlRow();

// ---- literals of the host's dialect ----

// Whole numbers in plain decimal form.
KV_EXPORT std::string SqlLiteral(int64_t value);
inline std::string SqlLiteral(int32_t value) { return SqlLiteral(static_cast<int64_t>(value)); }
inline std::string SqlLiteral(uint32_t value) { return SqlLiteral(static_cast<int64_t>(value)); }
// A REAL in plain decimal form (never an exponent): an integral value without ".0" (an id),
// otherwise the shortest form that reads back as the same double. NaN and infinities give 0.
KV_EXPORT std::string SqlLiteral(double value);
// A text in single quotes, every single quote doubled. A NUL byte cannot stand in a literal
// (the database would read the statement only up to it): the literal keeps it, and the runtime
// refuses to send a statement that holds one, so such a text never goes out cut short.
KV_EXPORT std::string SqlText(std::string_view text);
inline constexpr const char* kRefusedLiteralText =
    "Tekst zawiera znak o kodzie 0 - polecenie nie zostało wysłane do bazy danych.";
// True when the statement holds a NUL byte and must not be sent.
inline bool HoldsRefusedLiteral(std::string_view statement) {
  return statement.find('\0') != std::string_view::npos;
}
inline std::string SqlLiteral(std::string_view text) { return SqlText(text); }
inline std::string SqlLiteral(const std::string& text) { return SqlText(text); }
inline std::string SqlLiteral(const char* text) { return SqlText(text); }

// ---- message boxes ----

inline constexpr const char* kWarningTitle = "Korvel: Ostrzeżenie";
inline constexpr const char* kQuestionTitle = "Korvel: Pytanie";

// Modal warning, exclamation icon, OK; "|" starts a new line.
KV_EXPORT int MSG_OSTRZEZENIE(std::string_view text);
// Modal Yes/No question: kButtonYes (2) or kButtonNo (4).
KV_EXPORT int MSG_PYTANIE(std::string_view text);
// The runtime's stop message: shows the text (a database error) with the stop icon; the
// program goes on.
KV_EXPORT void StopMessage(std::string_view text);

// ---- configuration, permissions, passwords ----

// Text of a configuration parameter. Level "s": the system-wide value. Level "u": the current
// user's value, else the system-wide one (a user inherits what nobody set for him). Empty
// when none is stored. Leaves VAX alone.
KV_EXPORT std::string POBIERZPARAMKONF(std::string_view key, std::string_view level);

// Non-zero when the current user holds the permission for the given qualifiers (at most five;
// more are refused). No grant row: refused.
KV_EXPORT int32_t POBIERZUPRAWNIENIE(std::string_view name,
                                     std::initializer_list<int32_t> qualifiers = {});

// Asks the user for a function's password; nullopt when the user cancelled. Installed by the
// window toolkit.
using FunctionPasswordAsker = std::function<std::optional<std::string>(std::string_view function)>;
KV_EXPORT void SetFunctionPasswordAsker(FunctionPasswordAsker asker);  // empty: none
// 1 when the current user may run the function: no password is set for it, or the password
// given to the asker matches. Refuses (0) when a password is set and no asker is installed.
KV_EXPORT int32_t HASLOFUNKCJI(std::string_view function);
// Stores the function's password as a salted hash; an empty password removes it.
KV_EXPORT bool SetFunctionPassword(std::string_view function, std::string_view password);

// ---- numbering, VAT, currencies ----

struct NumberingFormat {
  std::string format;  // at most 49 characters
  uint8_t flag1 = 0;
  uint8_t flag2 = 0;
  uint8_t flag3 = 0;
};
// Non-zero when the numbering format of the document was found (exact second identifier first,
// then the class's format for any second identifier); the outputs receive it.
KV_EXPORT int32_t POBIERZFORMATNUMERACJI(uint8_t documentClass, int32_t typeId, int32_t secondId,
                                         std::string& format, uint8_t& flag1, uint8_t& flag2,
                                         uint8_t& flag3);

// The VAT symbol's rate in percent; 0 when the symbol is unknown. Leaves VAX alone.
KV_EXPORT double POBIERZSTAWKEVAT(std::string_view symbol);
// The same, telling a symbol without a rate (unknown, no rate stored, or the look-up failed:
// nullopt) from a real 0 %. Leaves VAX and the error state alone.
KV_EXPORT std::optional<double> FindVatRate(std::string_view symbol);

// While one lives on the calling thread, FindVatRate (and POBIERZSTAWKEVAT) asks the database
// once per symbol and keeps the answer: the rate table does not change for the length of a
// receipt, whose lines look up a handful of symbols hundreds of times. Scopes nest; the rates
// are forgotten when the outermost one ends.
class KV_EXPORT VatRateScope {
 public:
  VatRateScope();
  ~VatRateScope();
  VatRateScope(const VatRateScope&) = delete;
  VatRateScope& operator=(const VatRateScope&) = delete;
};

// Host day numbers count 36163 days more than the database's day numbers.
inline constexpr int32_t kHostDayOffset = 36163;

// Rate of the currency to the home currency on the host day: the latest rate from that day or
// before; the home currency ("PLN") and an empty symbol give 1; 0 when no rate is known.
// The second argument (a rate table) is never given and is ignored.
KV_EXPORT double WAL_POBIERZPRZELICZNIK(std::string_view symbol, std::string_view table,
                                        int32_t hostDay);

// ---- marks of the current user (table zaznaczone) ----

// Adds the mark (once: marking a marked row changes nothing). True on success.
KV_EXPORT bool ZAZNACZSQL(int32_t usage, double id, double quantity = 0);
KV_EXPORT bool ODZNACZSQL(int32_t usage, double id);
KV_EXPORT bool ODZNACZALLSQL(int32_t usage);

// ---- list icons ----

// A popup menu of a list; defined by the window toolkit.
class PopupMenu;
// The host's four standard icons of a list's popup menu: insert, change, delete, select.
inline constexpr std::array<const char*, 4> kBrowserIcons = {"Insert.ico", "Change.ico",
                                                             "Delete.ico", "Select.ico"};
// Gives the popup menu the four icons: through the applier the toolkit installs, and recorded.
KV_EXPORT void USTAW4IKONYBROWSERA(PopupMenu* popup);
using BrowserIconsApplier = std::function<void(PopupMenu* popup, const std::array<std::string, 4>& icons)>;
KV_EXPORT void SetBrowserIconsApplier(BrowserIconsApplier applier);
// The icons last given to the popup; empty texts when it got none.
KV_EXPORT std::array<std::string, 4> BrowserIconsOf(const PopupMenu* popup);

}  // namespace kv

namespace kv {
class ErrorClass;
class IniClass;
}

// Module start and end of the runtime, exported under these exact names.
extern "C" {
KV_EXPORT void krvrunInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"KRVRUN:INIT\"");
KV_EXPORT void krvrunKill() __asm__("\"KRVRUN:KILL\"");
}
