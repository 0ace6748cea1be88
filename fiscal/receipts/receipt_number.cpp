/*
 * Writes a receipt number for a sales document into the database, by copying numer when the type's
 * sygnatura is "PR" and otherwise by calling PQ_NadajNumerParagonu. AssignReceiptNumber does so
 * only for a document with neither fiscal flag nor number, then works out the text to print, while
 * NumberIssuedDocument just sends the statement.
 */
#include "fiscal/receipts/receipt_number.h"

#include "common/krvrun.h"
#include "fiscal/receipts/document.h"
#include "fiscal/receipts/messages.h"
#include "common/text.h"

namespace kv::receipt {
namespace {

bool CopiesTheNumber(const SalesDocument& doc) {
  return Trim(FUNCSQL("select sygnatura from typ_dokumentu_handlowego where id_typu=" + SqlLiteral(doc.typeId))) ==
         "PR";
}

std::string ProcedureSql(const SalesDocument& doc) { return "CALL PQ_NadajNumerParagonu(" + SqlLiteral(doc.id) + ")"; }

bool Send(const std::string& statement) {
  const bool failed = EXECSQL(statement) != kErrNoError;
  if (failed) ShowDatabaseError();
  CLOSESQL();
  return !failed;
}

// Gives the document its receipt number by its type's rule and reads it back.
bool NumberTheDocument(const SalesDocument& doc) {
  const std::string statement =
      CopiesTheNumber(doc)
          ? "update dokument_handlowy set numer_paragonu=numer where id_dokumentu_handlowego=" + SqlLiteral(doc.id)
          : ProcedureSql(doc);
  if (!Send(statement)) return false;
  // The statement changed only the database, so without this fetch the caller's next
  // CurrentDocument would still see an empty receipt number.
  if (!FetchDocument(doc.id)) {
    ShowDatabaseError();
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> AssignReceiptNumber(const FPrnClass& device, bool askReprint) {
  SalesDocument doc = CurrentDocument();
  if (doc.fiscalOk == 1) {
    // A document already fiscalized is not numbered again, even when its receipt number is empty;
    // the document number then stands in for it.
    const std::string shown = doc.receiptNumber.empty() ? doc.number : doc.receiptNumber;
    if (askReprint && !AskYesNo("Do tego dokumentu drukowano już paragon fiskalny - " + shown +
                  "|Czy chcesz wydrukować go ponownie?"))
      return std::nullopt;
  } else if (doc.receiptNumber.empty()) {
    if (!NumberTheDocument(doc)) return std::nullopt;
    doc = CurrentDocument();
  }
  // With number "A/12" and receipt number "P/7" this prints "P/7", or "A/12" when
  // PrintsInvoiceNumber answers 1.
  const std::string& number =
      doc.receiptNumber.empty() || device.PrintsInvoiceNumber() == 1 ? doc.number : doc.receiptNumber;
  return CutUtf8(number, kMaxReceiptNumberChars);
}

bool NumberIssuedDocument(const SalesDocument& doc) {
  return Send(CopiesTheNumber(doc) ? "Update dokument_handlowy set numer_paragonu=numer where id_dokumentu_handlowego=" +
                                         SqlLiteral(doc.id)
                                   : ProcedureSql(doc));
}

}  // namespace kv::receipt
