#pragma once
// The user's lock on a sales document and its warehouse documents (their semafor columns) for
// the time one receipt takes, so two workstations never fiscalize one document at once.
#include <string>

#include "fiscal/receipts/document.h"

namespace kv::receipt {

class DocumentLock {
 public:
  explicit DocumentLock(DocumentId id);
  ~DocumentLock() { Release(); }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

  // Takes the lock: false when another user holds the document or one of its warehouse
  // documents, or a statement failed (the reason shown, nothing left locked). A document id
  // that does not exist takes no lock and answers true: the receipt itself tells what is
  // wrong with it.
  bool Take();
  // Gives back what this lock took, and nothing another user holds.
  void Release();

 private:
  enum class Taken { Locked, NoSuchDocument, HeldByAnotherUser, Failed };
  Taken TakeInOneTransaction(std::string& error);
  bool HeldByAnotherUser() const;
  bool WarehouseHeldByAnotherUser() const;

  std::string id_;
  std::string user_;
  bool held_ = false;
};

}  // namespace kv::receipt
