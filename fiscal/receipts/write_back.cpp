/*
 * Builds and sends the updates of one dokument_handlowy row around its receipt: the number with
 * the fiscal flag, the flag alone, or the change lock. Each sender shows a database failure,
 * closes the statement either way and answers false on failure.
 */
#include "fiscal/receipts/write_back.h"

#include "common/krvrun.h"
#include "fiscal/receipts/messages.h"

namespace kv::receipt {

// A number already stored is kept: null or '' takes the new one, while 'A1' stays 'A1' and
// FISKALNY_OK still becomes 1.
std::string FinalUpdateSql(const std::string& number, DocumentId documentId) {
  return "update dokument_handlowy set NUMER_PARAGONU=case isnull(numer_paragonu,'') when '' then " +
         SqlText(number) + " else numer_paragonu end," + "FISKALNY_OK=1 where id_dokumentu_handlowego=" +
         SqlLiteral(documentId);
}

bool WriteBackReceipt(const SalesDocument& doc) {
  const bool failed = EXECSQL(FinalUpdateSql(doc.number, doc.id)) != kErrNoError;
  if (failed) ShowDatabaseError();
  CLOSESQL();
  return !failed;
}

namespace {

bool Send(const std::string& statement) {
  const bool failed = EXECSQL(statement) != kErrNoError;
  if (failed) ShowDatabaseError();
  CLOSESQL();
  return !failed;
}

}  // namespace

bool SetFiscalFlag(DocumentId documentId) {
  return Send("update dokument_handlowy set FISKALNY_OK = 1 where id_dokumentu_handlowego=" + SqlLiteral(documentId));
}

bool ResetFiscalFlag(DocumentId documentId) {
  return Send("update dokument_handlowy set FISKALNY_OK=0 where id_dokumentu_handlowego=" + SqlLiteral(documentId));
}

bool LockPrintedDocument(DocumentId documentId) {
  // Any setting other than exactly Tak writes 0, which also clears a lock set before.
  const char* locked = POBIERZPARAMKONF("BlokDokHanPoDruk", "s") == "Tak" ? "1" : "0";
  return Send(std::string("Update dokument_handlowy set dok_zablokowany=") + locked +
              "  where id_dokumentu_handlowego=" + SqlLiteral(documentId));
}

}  // namespace kv::receipt
