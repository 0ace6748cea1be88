#pragma once
// The selection protocol that every data-exchange family follows: a select opens one result
// in the calling thread's VAX and answers its row count, a get-item copies the next row into
// the caller's records, a close releases it. The state lives only in the thread's VAX; a later
// EXECSQL on the same thread replaces it.
//
// A family adds its statements and its row-to-record copy:
//
//   int32_t n = Selection::Select(Selection::CountOf(q), Selection::Ordered(q, "a.NAZWA"));
//   ...
//   return Selection::GetItem([&](const SelectionRow& row) {
//     plu.NPLU = row.Ulong(1);
//     row.CString(2, plu.CNAME);
//   });
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/export.h"
#include "common/text.h"

namespace kv {

// Advances the calling thread's selection to its next row. Afterwards the runtime's error
// code is 0 when a row is in VAX, non-zero when none came (end of rows, nothing open, or a
// database failure).
KV_EXPORT void NextVaxRow();

// Column conversions shared by every reader. A column holds the value as the database prints
// it; empty is a NULL.
//
// ULONG: the number without its fraction; empty or not a number gives 0. A negative value
// wraps as a LONG stored into a ULONG does (-1 gives 4294967295).
KV_EXPORT uint32_t ToUlong(std::string_view column);
// REAL: the number; empty or not a number gives 0.
KV_EXPORT double ToReal(std::string_view column);
// CSTRING(N): the text in CP1250, cut to N - 1 characters.
template <std::size_t N>
void ToCString(char (&field)[N], std::string_view column) {
  PutCString(field, column);
}

// The VAT rate of a symbol in percent: "ZW" -1, "NP" -2, any other the host's rate. Leaves the
// thread's open selection alone.
double VatSymbolRate(std::string_view symbol);

// The current row of the calling thread's selection; column k counts from 1.
class KV_EXPORT SelectionRow {
 public:
  std::string_view Text(int k) const;
  uint32_t Ulong(int k) const { return ToUlong(Text(k)); }
  double Real(int k) const { return ToReal(Text(k)); }
  template <std::size_t N>
  void CString(int k, char (&field)[N]) const {
    ToCString(field, Text(k));
  }
};

// What a get-item shows when no row comes.
enum class ItemWarning {
  FileError,    // the runtime's file-error text
  ErrorNumber,  // "Error code : " and the runtime's error number
};

class Selection {
 public:
  // "select count(*) from (" Q ") as x"
  static std::string CountOf(std::string_view q);
  // "select * from (" Q ") as x order by " and the order.
  static std::string Ordered(std::string_view q, std::string_view order);

  // Runs the count statement and reads its row; a failure shows the warning, closes and
  // answers 0. Otherwise closes the count and, when rows there are, opens the data statement
  // (its failure surfaces at the first get-item). Answers the count; 0 leaves nothing open.
  static int32_t Select(std::string_view countStatement, std::string_view dataStatement);

  // The count step alone: runs the count statement, reads column 1 and closes. A failure
  // answers 0, after the warning when warn is true.
  static int32_t Count(std::string_view countStatement, bool warn = true);

  // Opens a statement as the thread's selection without counting it (the find exports read
  // its first row with GetItem).
  static void Open(std::string_view dataStatement);

  // Copies the next row with copy(const SelectionRow&) and answers 1; when no row comes shows
  // the warning and answers 0 without calling copy.
  template <class Copy>
  static int32_t GetItem(Copy&& copy, ItemWarning warning = ItemWarning::FileError) {
    if (!Advance(warning)) return 0;
    copy(SelectionRow{});
    return 1;
  }

  // Releases the thread's selection, whichever family opened it; harmless when none is open.
  static void Close();

  // The next row; false after the warning was shown.
  static bool Advance(ItemWarning warning);
  // The warning of a failed statement: the runtime's file-error text.
  static void ShowFileError();
};

}  // namespace kv
