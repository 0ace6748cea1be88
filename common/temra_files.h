#pragma once
// The data side of the host's data library: the SQL result files VAX, VAX1 and VAX2, and the
// access objects of the host's tables with their record buffers. Every thread has its own
// instance of each file and of each table with its record buffer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"

namespace kv {

class ErrorClass;

// A SQL result file: the record holds the columns of the current row as UTF-8 texts of at most
// 1000 bytes (cut at a whole character), NUL-terminated, column k at byte (k - 1) * 1001. The
// bytes after a column's text are zero.
//
// A column is copied into the record when it is read (Column), not as the row comes: a reader
// of three columns of a wide row pays for three. A reader that read as many columns of a row
// as the statement has gets the next row copied whole as it comes, in one pass instead of a
// call per column. Once Record() has handed out the bytes, every row is copied whole as it
// comes, since its reader may look at any byte at any time. After the last row (a row step
// that found none) the record keeps the columns that were copied.
class KV_EXPORT ResultFile {
 public:
  static constexpr int kColumns = 128;
  static constexpr std::size_t kColumnBytes = 1001;
  static constexpr std::size_t kRecordBytes = kColumns * kColumnBytes;

  explicit ResultFile(std::string name);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  const std::string& Name() const { return name_; }
  void SetErrorObject(ErrorClass* error) { error_ = error; }
  ErrorClass* ErrorObject() const { return error_; }

  void Open();
  // Releases the rows (the record keeps its last row until cleared).
  void Close();
  bool IsOpen() const { return open_; }
  bool HasRows() const;
  void Clear();  // zeroes the record

  // The SQL property: runs the statement on the thread's connection; its rows wait here,
  // replacing what was open. Sets the runtime's error code and text; returns the error code.
  int SetSql(std::string_view statement);
  // The next row into the record. Sets the runtime's error code: 0 with a row, otherwise
  // non-zero (no more rows, nothing open, or a database failure).
  bool Next();

  // Column k (from 1) of the current row; empty beyond the row's columns. Inline: a column
  // copied already costs its reader no call.
  std::string_view Column(int k) const {
    const std::size_t index = static_cast<unsigned>(k) - 1u;  // 0 and below wrap far out of range
    if (index >= static_cast<std::size_t>(kColumns)) return {};
    ++reads_;
    if (storedRow_[index] == row_) return {record_.get() + index * kColumnBytes, lengths_[index]};
    return StoreColumn(index);
  }
  int ColumnCount() const { return columnCount_; }  // of the open statement
  std::string ColumnName(int k) const;
  // The whole record, every column of the current row in it.
  const char* Record() const;

  // Used by the runtime when the thread's connection goes away.
  void ReleaseCursor();

 private:
  void StoreRow();
  // Copies the current row's columns not copied yet.
  void StorePending() const;
  // Copies a column of the current row into its slot; the slot's text.
  std::string_view StoreColumn(std::size_t index) const;
  // Copies every column of the current row in one pass. Hidden: it is the library's own.
  [[gnu::visibility("hidden")]] void StoreRowCells();

  std::string name_;
  ErrorClass* error_ = nullptr;
  bool open_ = false;
  // The record is filled as it is read, from const readers too.
  mutable std::unique_ptr<char[]> record_;
  mutable std::array<uint16_t, kColumns> lengths_{};  // bytes of each column's text in the record
  mutable std::array<uint32_t, kColumns> storedRow_{};  // the row whose text each column holds
  uint32_t row_ = 0;  // counts the rows stepped to; 0 is no row
  mutable unsigned reads_ = 0;  // column reads of the current row (wraps, harmless)
  mutable bool wholeRows_ = false;  // Record() was handed out: rows are copied whole
  struct State;
  std::unique_ptr<State> state_;
  int columnCount_ = 0;
};

// The calling thread's result files. EXECSQL fills VAX.
KV_EXPORT ResultFile& VAX();
KV_EXPORT ResultFile& VAX1();
KV_EXPORT ResultFile& VAX2();

// The record buffer of one table: one field per column, named as the column, holding the
// value as the database prints it (a DATETIME as yyyy-mm-dd hh:mm:ss.fff) or NULL.
// Field names may carry the table's prefix ("ECR:NAZWA" is "NAZWA" of ECR).
class KV_EXPORT RecordBuffer {
 public:
  enum class Kind { Text, Integer, Real, Date };

  bool Has(std::string_view field) const;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const std::string& FieldName(int index) const { return fields_[static_cast<std::size_t>(index)].name; }
  Kind FieldKind(std::string_view field) const;

  // Reads give empty / 0 for a NULL or an unknown field.
  std::string Get(std::string_view field) const;
  double GetReal(std::string_view field) const;
  int64_t GetLong(std::string_view field) const;
  // A DATETIME field as a host day number (0 when NULL).
  int32_t GetDate(std::string_view field) const;
  bool IsNull(std::string_view field) const;

  // Writes return false for an unknown field.
  bool Set(std::string_view field, std::string_view text);
  bool SetReal(std::string_view field, double value);
  bool SetLong(std::string_view field, int64_t value);
  bool SetDate(std::string_view field, int32_t hostDay);
  bool SetNull(std::string_view field);
  void Clear();  // every field NULL

  // The field's value as a literal of the host's dialect (NULL, a number, a day number for a
  // date, or a quoted text).
  std::string Literal(std::string_view field) const;

 private:
  friend class TableFile;
  struct Field {
    std::string name;
    Kind kind = Kind::Text;
    bool null = true;
    bool numeric = false;  // the value was set as a number
    std::string value;
  };
  void Define(std::vector<Field> fields, std::string prefix);
  Field* Find(std::string_view field);
  const Field* Find(std::string_view field) const;
  // Writes one field's value; false when the buffer has no such field.
  bool Store(std::string_view field, std::string value, bool null, bool numeric);

  std::vector<Field> fields_;
  std::string prefix_;
};

// A key of a table: the columns it is made of, in order.
struct TableKey {
  std::string name;  // "PK_ECR"
  std::vector<std::string> columns;
  bool primary = false;
};

// The access object of one host table (or view).
class KV_EXPORT TableFile {
 public:
  TableFile(std::string table, std::string prefix);
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  const std::string& Name() const { return table_; }
  const std::string& Prefix() const { return prefix_; }
  void SetErrorObject(ErrorClass* error) { error_ = error; }
  ErrorClass* ErrorObject() const { return error_; }

  // Learns the table's columns and prepares the record buffer. Opening an open table does
  // nothing. False (with the error code set) when the table cannot be read.
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  RecordBuffer& Record() { return record_; }
  const RecordBuffer& Record() const { return record_; }

  // Fetches the row whose key columns equal the record buffer's values into the buffer.
  // The key is named with or without the prefix ("ECR:PK_ECR", "PK_ECR"). Not found: false,
  // error code 35, the buffer unchanged and nothing reported. A database failure is reported
  // through the error object.
  bool Fetch(std::string_view key);
  // Inserts the buffer (NULL fields are left to the database's defaults; a single-column
  // primary key left NULL receives the generated id). The buffer then holds the row as stored.
  bool Insert();
  // Changes / deletes the row last fetched or inserted, found by its primary key as it was
  // then. Failures (also a row that is gone) are reported through the error object.
  bool Update();
  bool Delete();

  // The table's keys (read when it opens); a table without a registered primary key is keyed
  // by its first column.
  const std::vector<TableKey>& Keys() const { return keys_; }

 private:
  bool Fail(int code, const std::string& text, bool report);
  bool Require();
  const TableKey* FindKey(std::string_view key) const;
  const TableKey* PrimaryKey() const;
  std::string WhereKey(const TableKey& key, const std::vector<std::string>& literals) const;
  bool RunChange(const std::string& statement, bool needRow);
  // Reads the row the condition finds into the buffer; false with the error state set.
  bool Load(const std::string& where, bool reportMissing);
  void RememberPosition();

  std::string table_;
  std::string prefix_;
  ErrorClass* error_ = nullptr;
  bool open_ = false;
  RecordBuffer record_;
  std::vector<TableKey> keys_;
  std::vector<std::string> position_;  // primary-key literals of the row last fetched or inserted
};

// Keys of the host tables: the known ones are built in; more can be added.
KV_EXPORT void RegisterTableKey(std::string_view table, TableKey key);
KV_EXPORT std::vector<TableKey> TableKeys(std::string_view table);

// The calling thread's access object of a table (created on first use, not opened).
KV_EXPORT TableFile& Table(std::string_view table);
// The prefix the host gives a table's fields ("DOKUMENT_HANDLOWY" -> "DOKH").
KV_EXPORT std::string TablePrefix(std::string_view table);

// The calling thread's access objects of the tables the system names.
inline TableFile& ECR() { return Table("ECR"); }
inline TableFile& ARTYKUL() { return Table("ARTYKUL"); }
inline TableFile& CENA_ARTYKULU() { return Table("CENA_ARTYKULU"); }
inline TableFile& DOKUMENT_HANDLOWY() { return Table("DOKUMENT_HANDLOWY"); }
inline TableFile& JEDNOSTKA() { return Table("JEDNOSTKA"); }
inline TableFile& KATEGORIA_ARTYKULU() { return Table("KATEGORIA_ARTYKULU"); }
inline TableFile& POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V() { return Table("POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V"); }
inline TableFile& TYP_DOKUMENTU_HANDLOWEGO() { return Table("TYP_DOKUMENTU_HANDLOWEGO"); }
inline TableFile& WALUTY() { return Table("WALUTY"); }
inline TableFile& ZAPLATA_WIELO_WAL() { return Table("ZAPLATA_WIELO_WAL"); }
inline TableFile& MAGAZYN() { return Table("MAGAZYN"); }

// Hands the error object to the calling thread's instance of each named table or result file
// ("VAX", "VAX1", "VAX2" name the result files).
KV_EXPORT void SetTableErrorObject(std::string_view table, ErrorClass* error);

}  // namespace kv
