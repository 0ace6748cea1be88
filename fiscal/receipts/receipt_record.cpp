/*
 * Each recorded stage of a receipt is appended to this computer's log as one tab-separated line,
 * and old lines are never rewritten. Reading goes through the whole file and lets the last
 * parsable line of a document win, so FormatRecordLine and ParseRecordLine must agree on the order
 * of fields. Beside the file, a mutex-guarded set in memory holds the documents this process is
 * printing. StillRunning joins that set with the process id in an entry to tell a receipt at work
 * from an abandoned one.
 */
#include "fiscal/receipts/receipt_record.h"

#include <cctype>
#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <fstream>
#include <map>
#include <sstream>

#include "common/temra.h"
#include "devices/registry/computer_name.h"

namespace kv::receipt {
namespace {

constexpr char kSeparator = '\t';

struct StageName {
  RecordStage stage;
  const char* name;
};
// These names are the file format: renaming one makes the lines already written with it
// unparsable.
constexpr StageName kStageNames[] = {
    {RecordStage::Locked, "locked"},   {RecordStage::Ending, "ending"}, {RecordStage::Unknown, "unknown"},
    {RecordStage::Printed, "printed"}, {RecordStage::Closed, "closed"},
};

const char* NameOf(RecordStage stage) {
  for (const StageName& s : kStageNames)
    if (s.stage == stage) return s.name;
  // Reached only by a stage that has no row in the table; written as closed, its document would
  // drop out of OpenRecords.
  return "closed";
}

std::optional<RecordStage> StageOf(const std::string& name) {
  for (const StageName& s : kStageNames)
    if (name == s.name) return s.stage;
  return std::nullopt;
}

// Tabs and line ends would split an entry: a text field never holds them.
std::string Field(std::string text) {
  for (char& c : text)
    if (c == kSeparator || c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
  return buffer;
}

// "/etc/kv/app.ini" gives "/etc/kv"; a bare "app.ini" has no slash and falls back to LOCALPATH, or
// to the working folder when that is empty.
std::string FolderOfSettings() {
  const std::string& ini = Glo().PATH_INI;
  const std::size_t slash = ini.rfind('/');
  if (slash != std::string::npos) return ini.substr(0, slash);
  return Glo().LOCALPATH.empty() ? std::string(".") : Glo().LOCALPATH;
}

// The file open for appending, closed when it goes.
class AppendFile {
 public:
  // O_APPEND puts each write at the current end, so processes sharing the log do not overwrite
  // each other. A failed open leaves a negative descriptor, which WriteDurably reports as false.
  explicit AppendFile(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {}
  ~AppendFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // One write of the whole line, then the sync: the entry is on the disk or it failed. The line
  // starts with its own line end, so a line torn by a crash never swallows the next entry.
  bool WriteDurably(const std::string& line) {
    if (fd_ < 0) return false;
    const std::string text = "\n" + line;
    // A short write counts as a failure and is not resumed, since the rest could land behind
    // another process's line.
    const ssize_t written = ::write(fd_, text.data(), text.size());
    return written == static_cast<ssize_t>(text.size()) && ::fsync(fd_) == 0;
  }

 private:
  int fd_;
};

template <class Number>
std::optional<Number> ParseNumber(const std::string& text) {
  // The whole text must be a number: "12x" stops after 2 of 3 characters and is refused, while an
  // empty text or one beyond long long makes stoll throw and ends in the catch.
  try {
    std::size_t used = 0;
    const long long value = std::stoll(text, &used);
    if (used != text.size()) return std::nullopt;
    return static_cast<Number>(value);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, kSeparator)) fields.push_back(field);
  // getline yields nothing after a final separator: "a", tab, "b", tab gives two fields in the
  // loop, and the empty third is added here so that the field count stays true.
  if (!line.empty() && line.back() == kSeparator) fields.emplace_back();
  return fields;
}

// ReceiptsRunning: the documents this process prints now, on any thread.
struct RunningSet {
  std::mutex mutex;
  // A multiset, because two calls for one document can overlap: the second marks it before the
  // document's lock refuses it, and its end must not remove the first one's mark.
  std::multiset<DocumentId> documents;
};
RunningSet& ReceiptsRunning() {
  static RunningSet running;
  return running;
}

bool RunningHere(DocumentId document) {
  RunningSet& r = ReceiptsRunning();
  std::lock_guard lock(r.mutex);
  return r.documents.count(document) != 0;
}

// Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists under
// another user. Zero and negative ids address process groups, so they are refused first.
bool ProcessAlive(int32_t process) { return process > 0 && (::kill(process, 0) == 0 || errno == EPERM); }

}  // namespace

ReceiptRunning::ReceiptRunning(DocumentId document) : document_(document) {
  RunningSet& r = ReceiptsRunning();
  std::lock_guard lock(r.mutex);
  r.documents.insert(document_);
}

ReceiptRunning::~ReceiptRunning() {
  RunningSet& r = ReceiptsRunning();
  std::lock_guard lock(r.mutex);
  auto it = r.documents.find(document_);
  // Erasing by iterator removes one mark; erasing by value would remove those of overlapping calls
  // too.
  if (it != r.documents.end()) r.documents.erase(it);
}

bool StillRunning(const RecordEntry& entry) {
  // The other stages already have an outcome or wait for a decision, so they can be settled even
  // while their writer lives.
  if (entry.stage != RecordStage::Locked && entry.stage != RecordStage::Ending) return false;
  // This process is plainly alive, so only the set can tell. PrintUnderDocumentLock therefore
  // reconciles before it creates its own ReceiptRunning; otherwise an abandoned entry of the same
  // document would look as if it were still printing.
  if (entry.process == static_cast<int32_t>(::getpid())) return RunningHere(entry.document);
  return ProcessAlive(entry.process);
}

bool ReceiptTrail::Mark(RecordStage stage) {
  if (!recorded) return true;
  entry.stage = stage;
  // Worked out anew at each mark and set even when the append then fails, so the caller still
  // keeps the document locked.
  leftOpen = stage == RecordStage::Unknown || stage == RecordStage::Printed;
  return AppendRecord(entry);
}

// The computer name comes from the environment: in a file name it keeps only letters, digits,
// '-', '_' and '.', so it can never name another folder.
std::string FileNameOf(const std::string& computer) {
  std::string name;
  // Unsigned, because isalnum is undefined for negative values; the 0x80 limit also shuts out
  // letters a locale might add. "KASA 1/A" becomes "KASA_1_A".
  for (unsigned char c : computer)
    name += (std::isalnum(c) && c < 0x80) || c == '-' || c == '_' || c == '.' ? static_cast<char>(c) : '_';
  return name;
}

std::string ReceiptRecordPath() {
  return FolderOfSettings() + "/kvfprn-receipts-" + FileNameOf(LocalComputerName()) + ".log";
}

std::string FormatRecordLine(const RecordEntry& e) {
  std::ostringstream out;
  // Ten fields in fixed order. A missing counter is written as "-" to keep it apart from a real
  // count of 0.
  out << NameOf(e.stage) << kSeparator << e.document << kSeparator << e.user << kSeparator << Field(e.computer)
      << kSeparator << e.printer << kSeparator << (e.counterBefore ? std::to_string(*e.counterBefore) : "-")
      << kSeparator << Field(e.receiptNumber) << kSeparator << Field(e.time) << kSeparator
      << (e.shared ? "shared" : "-") << kSeparator << e.process;
  return out.str();
}

std::optional<RecordEntry> ParseRecordLine(const std::string& line) {
  std::vector<std::string> f = SplitFields(line);
  // A line of before the shared mark has none: its printer counts as one desk's.
  if (f.size() == 9) f.insert(f.begin() + 8, "-");
  // After the insert, a nine-field line has its process number at index 9 instead of 8. The empty
  // first line of the file, left by the line end that starts each entry, has no fields and is
  // refused here too.
  if (f.size() != 10 || (f[8] != "-" && f[8] != "shared")) return std::nullopt;
  const std::optional<RecordStage> stage = StageOf(f[0]);
  const std::optional<DocumentId> document = ParseNumber<DocumentId>(f[1]);
  const std::optional<int32_t> user = ParseNumber<int32_t>(f[2]);
  const std::optional<int32_t> printer = ParseNumber<int32_t>(f[4]);
  const std::optional<int32_t> process = ParseNumber<int32_t>(f[9]);
  if (!stage || !document || !user || !printer || !process) return std::nullopt;
  RecordEntry e;
  e.stage = *stage;
  e.document = *document;
  e.user = *user;
  e.computer = f[3];
  e.printer = *printer;
  if (f[5] != "-") {
    e.counterBefore = ParseNumber<uint32_t>(f[5]);
    // A damaged counter rejects the line rather than passing for an entry that never had one.
    if (!e.counterBefore) return std::nullopt;
  }
  e.receiptNumber = f[6];
  e.time = f[7];
  e.shared = f[8] == "shared";
  e.process = *process;
  return e;
}

// The entry is a copy, so the caller's keeps its old stamps. An entry appended again by a
// reconcile carries the reconciling process's id, not that of the process that first wrote it.
bool AppendRecord(RecordEntry entry) {
  entry.computer = LocalComputerName();
  entry.time = Now();
  entry.process = static_cast<int32_t>(::getpid());
  AppendFile file(ReceiptRecordPath());
  return file.WriteDurably(FormatRecordLine(entry));
}

std::vector<RecordEntry> OpenRecords() {
  std::ifstream in(ReceiptRecordPath());
  // For each document, the number of its last line and the entry on it. Lines "7 locked", "9
  // ending", "7 printed" leave 9 and then 7 open; a later "7 closed" leaves only 9. A file that
  // cannot be opened yields no entries.
  std::map<DocumentId, std::pair<std::size_t, RecordEntry>> last;
  std::string line;
  for (std::size_t n = 0; std::getline(in, line); ++n)
    if (std::optional<RecordEntry> e = ParseRecordLine(line)) last[e->document] = {n, *e};
  // Sorted again by line number, which is unique, so no entry is lost in the emplace.
  std::map<std::size_t, RecordEntry> byOrder;
  for (auto& [document, entry] : last)
    if (entry.second.stage != RecordStage::Closed) byOrder.emplace(entry.first, entry.second);
  std::vector<RecordEntry> open;
  for (auto& [order, entry] : byOrder) open.push_back(entry);
  return open;
}

std::optional<RecordEntry> OpenRecordOf(DocumentId document) {
  for (const RecordEntry& e : OpenRecords())
    if (e.document == document) return e;
  return std::nullopt;
}

}  // namespace kv::receipt
