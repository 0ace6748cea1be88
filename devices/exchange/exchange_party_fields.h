/*
 * Supplies the contractor view of ART_PLU as a field table, and the name lists for the contractor
 * and data-collector readers. They are used through NamedFields, which needs the list and the
 * table to match: contractor names resolve only in the table here, while the collector lists go
 * with EcrPluFields and ArtPluFields.
 */
#pragma once
// The fields the contractor and data-collector readers write, by name, for whoever shows a
// record (the host program, the tests' golden rows). Declarations only.
#include <cstddef>
#include <vector>

#include "devices/exchange/exchange_fields.h"

namespace kv::exchange {

// ART_PLU in its contractor view: the same bytes as the article view, named apart.
inline const std::vector<RecordField>& ContractorArtPluFields() {
// Takes no record argument, as every entry belongs to ART_PLU. The name is free because
// exchange_fields.h undefines its own macro, and it is released again below.
#define KV_FIELD(field, kind) RecordField{#field, offsetof(ART_PLU, field), FieldKind::kind, sizeof(ART_PLU::field)}
  static const std::vector<RecordField> fields = {
      KV_FIELD(CNAZWAPELNAKONTRAHENTA, CString),     KV_FIELD(CNAZWAKONTRAHENTA, CString),
      KV_FIELD(CULICALOKALKONTRAHENTA, CString),     KV_FIELD(CMIEJSCOWOSCKONTRAHENTA, CString),
      KV_FIELD(CULICALOKALKORKONTRAHENTA, CString),  KV_FIELD(CMIEJSCOWOSCKORKONTRAHENTA, CString),
      KV_FIELD(CKODKRESKOWYKONTRAHENTA, CString),    KV_FIELD(CKODPOCZTOWYKONTRAHENTA, CString),
      KV_FIELD(CKODPOCZTOWYKORKONTRAHENTA, CString), KV_FIELD(CULICALOKALDOSTAWA, CString),
      KV_FIELD(CMIEJSCOWOSCDOSTAWA, CString),        KV_FIELD(CKODPOCZTOWYDOSTAWA, CString),
      KV_FIELD(NID_ART, Ulong),                      KV_FIELD(NID_KODK, Ulong),
      KV_FIELD(NID_KAT, Ulong),                      KV_FIELD(NID_CENY, Ulong),
      KV_FIELD(NID_JED_SPRZ, Ulong),                 KV_FIELD(NID_JED, Ulong),
      KV_FIELD(NJED_PRZEL, Real),                    KV_FIELD(NQUANTITY, Real),
      KV_FIELD(NPURCHASEPRICE, Real)};
#undef KV_FIELD
  return fields;
}

// The address names are missing from ArtPluFields, so passing that table would drop them without
// an error and leave only the shared numeric fields.
inline const ReaderFields& ContractorReaderFields() {
  static const ReaderFields f = {
      {"NPLU", "CBARCODE", "CNAME", "NVAT", "NINDEXVAT", "NDEPT", "NPRICE", "NFLOAT", "CUNIT", "NUNIT", "NBASEQ",
       "CBINDPLU", "LBLOCK", "LPACK", "CDATE"},
      {"CNAZWAPELNAKONTRAHENTA", "CNAZWAKONTRAHENTA", "CULICALOKALKONTRAHENTA", "CMIEJSCOWOSCKONTRAHENTA",
       "CULICALOKALKORKONTRAHENTA", "CMIEJSCOWOSCKORKONTRAHENTA", "CKODKRESKOWYKONTRAHENTA", "CKODPOCZTOWYKONTRAHENTA",
       "CKODPOCZTOWYKORKONTRAHENTA", "CULICALOKALDOSTAWA", "CMIEJSCOWOSCDOSTAWA", "CKODPOCZTOWYDOSTAWA", "NID_ART",
       "NID_KODK", "NID_KAT", "NID_CENY", "NID_JED_SPRZ", "NID_JED", "NJED_PRZEL", "NQUANTITY", "NPURCHASEPRICE"}};
  return f;
}

// XDCOLL_GETITEM: the document-like rows and the package rows.
inline const ReaderFields& CollectorReaderFields() {
  // NTARA and CDATE are listed here, but not the CDESCLINE fields. The ART_PLU names are the same
  // as those of LabelReaderFields.
  static const ReaderFields f = {
      {"NPLU", "CBARCODE", "CNAME", "NVAT", "NINDEXVAT", "NDEPT", "NPRICE", "NFLOAT", "CUNIT", "NUNIT", "NBASEQ",
       "CBINDPLU", "LBLOCK", "LPACK", "NTARA", "CDATE"},
      {"CNAZWAORG", "CNAZWA2", "CPRICE_UNIT", "CNR_SERII", "CVAT_SPRZ", "CINDEKS_KAT", "CINDEKS_HAN", "CKOD_EGZ",
       "NID_ART", "NID_KODK", "NID_KAT", "NID_CENY", "NID_JED_SPRZ", "NID_JED", "NJED_PRZEL", "NQUANTITY",
       "NPURCHASEPRICE"}};
  return f;
}

// DCOLL_GETITEM: the rows of the marked articles.
inline const ReaderFields& CollectorMarkReaderFields() {
  // Differs from the list above by having the eight CDESCLINE fields in place of CDATE, and by
  // leaving out the ART_PLU text fields except CVAT_SPRZ. A field added to a reader has to be
  // added to its list too, or it stays invisible in the output.
  static const ReaderFields f = {
      {"NPLU", "CBARCODE", "CNAME", "NVAT", "NINDEXVAT", "NDEPT", "NPRICE", "NFLOAT", "CUNIT", "NUNIT", "NBASEQ",
       "CBINDPLU", "LBLOCK", "LPACK", "NTARA", "CDESCLINE1", "CDESCLINE2", "CDESCLINE3", "CDESCLINE4", "CDESCLINE5",
       "CDESCLINE6", "CDESCLINE7", "CDESCLINE8"},
      {"CVAT_SPRZ", "NID_ART", "NID_KODK", "NID_KAT", "NID_CENY", "NID_JED_SPRZ", "NID_JED", "NJED_PRZEL", "NQUANTITY",
       "NPURCHASEPRICE"}};
  return f;
}

}  // namespace kv::exchange
