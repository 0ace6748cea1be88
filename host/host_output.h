#pragma once
// What kvhost tells after it called the libraries, shared by its commands: the windows and
// boxes met, what the printer printed, records and rows by field name, as text or JSON.
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/session.h"

namespace kv::host {

// The windows that registered while they were open, and every message box with its title.
void TellWindowsAndBoxes(const tk::Session& session, std::ostream& out);

// The warning boxes met ("Korvel: Ostrzeżenie"), their texts.
std::vector<std::string> WarningsMet(const tk::Session& session);

// What the printer's journals held before a run, so that only this run's printout is told.
class JournalWatch {
 public:
  explicit JournalWatch(std::filesystem::path dir);
  std::string Appended() const;

 private:
  std::vector<std::filesystem::path> Journals() const;

  std::filesystem::path dir_;
  std::map<std::filesystem::path, std::uintmax_t> sizes_;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

enum class OutputFormat { Tsv, Json };

// Rows of named fields: TSV (a header of the names, then a line of values per row) or JSON
// (an array of objects). Finish closes the array.
class RowPrinter {
 public:
  RowPrinter(std::ostream& out, OutputFormat format) : out_(out), format_(format) {}
  void Row(const Fields& fields);
  void Finish();
  int Rows() const { return rows_; }

 private:
  std::ostream& out_;
  OutputFormat format_;
  std::vector<std::string> header_;
  int rows_ = 0;
};

// A text as a JSON string literal.
std::string JsonText(const std::string& text);

}  // namespace kv::host
