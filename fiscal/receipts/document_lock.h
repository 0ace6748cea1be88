#pragma once
// The user's lock on a sales document and its warehouse documents (their semafor columns) for
// the time one receipt takes, so two workstations never fiscalize one document at once.
#include <string>

#include "fiscal/receipts/document.h"

namespace kv::receipt {

class DocumentLock {
 public:
  explicit DocumentLock(DocumentId id);
  // The lock of the given user, as a record of receipts in progress tells it.
  DocumentLock(DocumentId id, int32_t user);
  ~DocumentLock() { Release(); }
  DocumentLock(const DocumentLock&) = delete;
  DocumentLock& operator=(const DocumentLock&) = delete;

  // Takes the lock: false when another user holds the document or one of its warehouse
  // documents, when it is being printed (also by this user, at another workstation), or a statement failed (the reason shown, nothing left locked). A document id
  // that does not exist takes no lock and answers true: the receipt itself tells what is
  // wrong with it.
  bool Take();
  // Gives back what this lock took, and nothing another user holds.
  void Release();
  // A lock a receipt left behind (the record says it was ours): released by Release.
  void Adopt() { held_ = true; }
  // Leaves the lock on the document: a receipt whose outcome is open keeps other desks away
  // until its record is reconciled.
  void Keep() { held_ = false; }
  bool Held() const { return held_; }

 private:
  enum class Taken { Locked, NoSuchDocument, HeldByAnotherUser, Failed };
  Taken TakeInOneTransaction(std::string& error);
  bool HeldByAnotherUser() const;
  bool WarehouseHeldByAnotherUser() const;
  bool BeingPrinted() const;

  std::string id_;
  std::string user_;
  bool held_ = false;
};

}  // namespace kv::receipt
