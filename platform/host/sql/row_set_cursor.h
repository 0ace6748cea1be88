#pragma once
// Rows held in memory as a cursor: what a stored procedure returned, on every backend.
#include "platform/host/sql/connection.h"
#include "platform/host/sql/values.h"

namespace kv::sql {

// Rows held in memory: what a procedure returned (or nothing).
class RowSetCursor final : public Cursor {
 public:
  explicit RowSetCursor(RowSet rows) : rows_(std::move(rows)) {}

  bool Next() override {
    if (row_ + 1 >= static_cast<int64_t>(rows_.rows.size())) {
      row_ = static_cast<int64_t>(rows_.rows.size());
      return false;
    }
    ++row_;
    return true;
  }
  int ColumnCount() const override { return static_cast<int>(rows_.columns.size()); }
  std::string ColumnName(int column) const override {
    return column >= 0 && column < ColumnCount() ? rows_.columns[static_cast<size_t>(column)] : "";
  }
  std::string_view ColumnText(int column) override {
    const Value* v = At(column);
    if (!v) return {};
    switch (v->type) {
      case Value::Type::Null: return {};
      case Value::Type::Integer: return FormatInteger(v->integer, number_);
      case Value::Type::Real: return FormatReal(v->real, number_);
      case Value::Type::Text: return v->text;
    }
    return {};
  }
  bool ColumnIsNull(int column) override {
    const Value* v = At(column);
    return !v || v->IsNull();
  }
  Value::Type ColumnType(int column) override {
    const Value* v = At(column);
    return v ? v->type : Value::Type::Null;
  }
  double ColumnDouble(int column) override {
    const Value* v = At(column);
    if (v && v->type == Value::Type::Real) return v->real;
    if (v && v->type == Value::Type::Integer) return static_cast<double>(v->integer);
    return Cursor::ColumnDouble(column);
  }
  int64_t ColumnInt(int column) override {
    const Value* v = At(column);
    if (v && v->type == Value::Type::Integer) return v->integer;
    if (v && v->type == Value::Type::Real) return static_cast<int64_t>(v->real);
    return Cursor::ColumnInt(column);
  }
  bool Failed() const override { return false; }
  std::string ErrorText() const override { return {}; }

 private:
  const Value* At(int column) const {
    if (row_ < 0 || row_ >= static_cast<int64_t>(rows_.rows.size()) || column < 0) return nullptr;
    const auto& row = rows_.rows[static_cast<size_t>(row_)];
    return static_cast<size_t>(column) < row.size() ? &row[static_cast<size_t>(column)] : nullptr;
  }

  RowSet rows_;
  int64_t row_ = -1;
  char number_[kNumberChars];
};

}  // namespace kv::sql
