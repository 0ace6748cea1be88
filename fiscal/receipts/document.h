#pragma once
// The sales document as the receipt code reads it from the calling thread's DOKUMENT_HANDLOWY
// buffer, and its fetch by id.
#include <cstdint>
#include <string>

#include "common/decimal.h"

namespace kv::receipt {

// A sales document's id: the LONG the exports take and the integer key of dokument_handlowy,
// the same type from the export down to every statement.
using DocumentId = int32_t;

// The calling thread's sales document, read from its DOKUMENT_HANDLOWY record buffer.
struct SalesDocument {
  DocumentId id = 0;             // ID_DOKUMENTU_HANDLOWEGO
  int32_t typeId = 0;            // ID_TYPU
  std::string number;            // NUMER
  std::string receiptNumber;     // NUMER_PARAGONU
  uint8_t fiscalOk = 0;          // FISKALNY_OK
  std::string paymentForm;       // FORMA_PLATNOSCI as stored
  int32_t dueDate = 0;           // TERMIN_PLAT, host day
  int32_t issueDate = 0;         // DATA_WYSTAWIENIA, host day
  Decimal gross;                 // WARTOSC_BRUTTO, 4 places
  Decimal cashPaid;              // ZAPLACONO_GOTOWKA, 4 places
  double contractor = 0;         // ID_KONTRAHENTA
  double payer = 0;              // ID_PLATNIKA
  Decimal discount;              // RABAT_KWOTA, 2 places; negative a discount
  std::string pricingBasis;      // LICZONY_OD as stored
  uint8_t kind = 0;              // RODZAJ_DOKUMENTU: 0 ordinary, 1 unregistered, 2 non-turnover, 3 advance
  double advance = 0;            // WARTOSC_ZALICZKI
  DocumentId settlementId = 0;   // ID_DOKUMENTU_ROZLICZENIA
  uint8_t settlementRefused = 0; // ZAKAZ_PARAGONU_ROZL
  uint8_t marker = 0;            // ZNACZNIK_X
  uint8_t markerOff = 0;         // ZNACZNIK_X_WYL
  uint8_t specialRate = 0;       // STAWKA_SPECJALNA

  bool NetPriced() const;               // pricing basis "Netto"
  bool Marked() const;                  // the item names get "x "
  bool SettlesItsOwnAdvances() const;   // kind 0, advance above 0, settling itself
  std::string PaymentForm() const;      // without trailing blanks
};
SalesDocument CurrentDocument();
// Fetches the document by its primary key into the calling thread's buffer; false when it
// cannot be read.
bool FetchDocument(DocumentId id);

}  // namespace kv::receipt
