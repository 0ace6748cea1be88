#include "fiscal/receipts/write_back.h"

#include "common/krvrun.h"
#include "fiscal/receipts/messages.h"

namespace kv::receipt {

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

}  // namespace kv::receipt
