#include "fiscal/receipts/document_lock.h"

#include <cstdint>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/transaction.h"
#include "fiscal/receipts/messages.h"

namespace kv::receipt {
namespace {

// Runs one statement of the lock; on failure the database's text is kept in error.
bool Run(const std::string& statement, std::string& error, int64_t* changed = nullptr) {
  const bool ok = EXECSQL(statement) == kErrNoError;
  if (!ok) error = FileError();
  if (changed) *changed = ok ? ChangedRows() : 0;
  CLOSESQL();
  return ok;
}

}  // namespace

DocumentLock::DocumentLock(DocumentId id) : DocumentLock(id, Glo().ID_UZYTKOWNIKA) {}
DocumentLock::DocumentLock(DocumentId id, int32_t user) : id_(SqlLiteral(id)), user_(SqlLiteral(user)) {}

bool DocumentLock::HeldByAnotherUser() const {
  return FUNCSQL("select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=" + id_ +
                 " and (semafor is not null) and (semafor<>" + user_ + ")") == "1";
}

bool DocumentLock::WarehouseHeldByAnotherUser() const {
  return FUNCSQL("select 1 from dokument_magazynowy with (nolock) where id_dokumentu_handlowego=" + id_ +
                 " and (semafor is not null) and (semafor<>" + user_ + ")") == "1";
}

bool DocumentLock::BeingPrinted() const {
  return FUNCSQL("select 1 from dokument_handlowy with (nolock) where id_dokumentu_handlowego=" + id_ +
                 " and flaga_stanu = 2") == "1";
}

// Both updates take the lock only where nobody else holds it, in one transaction, so a
// refusal rolls back and leaves nothing behind, also nothing of a lock another desk holds.
// A document marked as being printed (flaga_stanu 2) is refused even to its own user: the
// same user may be printing it at another workstation. The sales document's changed-row count
// decides between a document taken meanwhile and one that does not exist.
DocumentLock::Taken DocumentLock::TakeInOneTransaction(std::string& error) {
  SqlTransaction transaction;
  if (!transaction.ok()) {
    error = transaction.error();
    return Taken::Failed;
  }
  const std::string free = " and (semafor is null or semafor = " + user_ + ")";
  if (!Run("UPDATE dokument_magazynowy SET semafor = " + user_ + " where id_dokumentu_handlowego = " + id_ + free,
           error))
    return Taken::Failed;
  int64_t taken = 0;
  if (!Run("UPDATE dokument_handlowy SET semafor = " + user_ + ", flaga_stanu = 2 where id_dokumentu_handlowego = " +
               id_ + free + " and flaga_stanu <> 2",
           error, &taken))
    return Taken::Failed;
  if (taken == 0)
    return HeldByAnotherUser() || BeingPrinted() ? Taken::HeldByAnotherUser : Taken::NoSuchDocument;
  if (WarehouseHeldByAnotherUser()) return Taken::HeldByAnotherUser;
  if (transaction.Commit()) return Taken::Locked;
  error = transaction.error();
  return Taken::Failed;
}

bool DocumentLock::Take() {
  if (HeldByAnotherUser()) {
    MSG_OSTRZEZENIE(kLockedText);
    return false;
  }
  std::string error;
  // The transaction is over before anything is shown: no other workstation waits on a box.
  switch (TakeInOneTransaction(error)) {
    case Taken::Locked:
      held_ = true;
      return true;
    case Taken::NoSuchDocument:
      return true;
    case Taken::HeldByAnotherUser:
      MSG_OSTRZEZENIE(kLockedText);
      return false;
    case Taken::Failed:
      MSG_OSTRZEZENIE(error);
      return false;
  }
  return false;
}

void DocumentLock::Release() {
  if (!held_) return;
  held_ = false;
  const std::string ours = " and semafor = " + user_;
  std::string error;
  if (!Run("UPDATE dokument_handlowy SET semafor = NULL, flaga_stanu = 0 where id_dokumentu_handlowego = " + id_ +
               ours,
           error)) {
    MSG_OSTRZEZENIE(error);
    return;
  }
  if (!Run("UPDATE dokument_magazynowy SET semafor = NULL where id_dokumentu_handlowego = " + id_ + ours, error))
    MSG_OSTRZEZENIE(error);
}

}  // namespace kv::receipt
