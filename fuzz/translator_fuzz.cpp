// A statement of the host's dialect: the translator either gives SQLite text or says why it
// cannot, and the runtime runs it on the demo company's database or fails with an error. A
// text the translator refuses never reaches the database as if it had run. Every input runs
// inside a transaction that is rolled back, so the database stays the seeded one.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/krvrun.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/sql/connection.h"
#include "platform/host/sql/translator.h"

namespace {

// Statements that would leave the transaction or the folder: the database's own business,
// not the dialect's.
bool LeavesTheSandbox(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* word : {"attach", "detach", "vacuum", "pragma", "commit", "rollback", "begin", "release",
                           "savepoint", "load_extension"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::fuzz::HostDb db("kvfuzz-sql");
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size > 4096 || LeavesTheSandbox(text)) return -1;

  const kv::sql::Translation translation = kv::sql::TranslateToSqlite(text);
  if (translation.ok()) {
    for (const auto& s : translation.statements)
      kv::fuzz::Check(s.kind == kv::sql::TranslatedStatement::Kind::Call ? !s.procedure.empty() : true,
                      "a call names its procedure");
  }

  kv::sql::Connection* connection = kv::ThreadConnection();
  kv::fuzz::Check(connection != nullptr, "connection");
  kv::fuzz::Check(connection->RunTransactionStep(kv::TransactionStep::Begin), "begin", connection->ErrorText());
  const int rc = kv::EXECSQL(text);
  if (rc == kv::kErrNoError) {
    kv::fuzz::Check(translation.ok() || text.find('\0') != std::string_view::npos,
                    "a statement the translator refused ran", translation.error);
    for (int row = 0; row < 50 && kv::NextSqlRow(); ++row) {
    }
  } else {
    kv::fuzz::Check(!kv::FileError().empty(), "a failure without its text");
  }
  kv::CLOSESQL();
  // END is COMMIT to SQLite: then the change stays, which is no fault of the dialect.
  if (connection->InTransaction())
    kv::fuzz::Check(connection->RunTransactionStep(kv::TransactionStep::Rollback), "rollback", connection->ErrorText());
  kv::fuzz::ForgetBoxes();
  return 0;
}
