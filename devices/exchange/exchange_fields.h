/*
 * Turns chosen fields of a record into NAME=value text without the caller touching the record
 * type. The field tables pair each member's name with its offset, kind and size, and the reader
 * lists hold plain names. NamedFields looks those names up in a table, and FieldText decodes the
 * bytes at the offset. The record arrives as an untyped pointer, so the caller must pass the table
 * built for that very record type.
 */
#pragma once
// The exchange records' fields by name, and which of them each reader writes: for whoever
// shows a record (the host program, the tests' golden rows). Declarations only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text.h"
#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

// Selects the decoding in FieldText: Ulong copies 4 bytes, Real copies 8, and CString uses the
// entry's size.
enum class FieldKind { Ulong, Real, CString };

struct RecordField {
  const char* name;
  std::size_t offset;
  FieldKind kind;
  std::size_t size;  // bytes
};

// The name is made from the member itself, so renaming a member breaks the build here, while the
// strings in the reader lists merely stop matching. The kind is written by hand and must agree
// with the member's type.
#define KV_FIELD(record, field, kind) \
  RecordField { #field, offsetof(record, field), FieldKind::kind, sizeof(record::field) }

// ECR_PLU fields the readers write, in record order.
inline const std::vector<RecordField>& EcrPluFields() {
  // Built on the first call and then shared; callers get a reference that stays valid to the end
  // of the program.
  static const std::vector<RecordField> fields = {
      KV_FIELD(ECR_PLU, NPLU, Ulong),        KV_FIELD(ECR_PLU, CBARCODE, CString),
      KV_FIELD(ECR_PLU, CNAME, CString),     KV_FIELD(ECR_PLU, NVAT, Real),
      KV_FIELD(ECR_PLU, NINDEXVAT, Ulong),   KV_FIELD(ECR_PLU, NDEPT, Ulong),
      KV_FIELD(ECR_PLU, NPRICE, Real),       KV_FIELD(ECR_PLU, NFLOAT, Ulong),
      KV_FIELD(ECR_PLU, CUNIT, CString),     KV_FIELD(ECR_PLU, NUNIT, Ulong),
      KV_FIELD(ECR_PLU, NBASEQ, Ulong),      KV_FIELD(ECR_PLU, CBINDPLU, CString),
      KV_FIELD(ECR_PLU, LBLOCK, Ulong),      KV_FIELD(ECR_PLU, LPACK, Ulong),
      KV_FIELD(ECR_PLU, NTARA, Real),        KV_FIELD(ECR_PLU, CDATE, CString),
      KV_FIELD(ECR_PLU, CDESCLINE1, CString), KV_FIELD(ECR_PLU, CDESCLINE2, CString),
      KV_FIELD(ECR_PLU, CDESCLINE3, CString), KV_FIELD(ECR_PLU, CDESCLINE4, CString),
      KV_FIELD(ECR_PLU, CDESCLINE5, CString), KV_FIELD(ECR_PLU, CDESCLINE6, CString),
      KV_FIELD(ECR_PLU, CDESCLINE7, CString), KV_FIELD(ECR_PLU, CDESCLINE8, CString)};
  return fields;
}

// ART_PLU fields of the article view the readers write, and the inputs of the barcode search.
inline const std::vector<RecordField>& ArtPluFields() {
  // CSTRING1 and NID_MAG are in none of the reader lists below, so they appear only when a caller
  // names them itself.
  static const std::vector<RecordField> fields = {
      KV_FIELD(ART_PLU, CSTRING1, CString),    KV_FIELD(ART_PLU, NID_MAG, Ulong),
      KV_FIELD(ART_PLU, CNAZWAORG, CString),   KV_FIELD(ART_PLU, CNAZWA2, CString),
      KV_FIELD(ART_PLU, CPRICE_UNIT, CString), KV_FIELD(ART_PLU, CNR_SERII, CString),
      KV_FIELD(ART_PLU, CVAT_SPRZ, CString),   KV_FIELD(ART_PLU, CINDEKS_KAT, CString),
      KV_FIELD(ART_PLU, CINDEKS_HAN, CString), KV_FIELD(ART_PLU, CKOD_EGZ, CString),
      KV_FIELD(ART_PLU, NID_ART, Ulong),       KV_FIELD(ART_PLU, NID_KODK, Ulong),
      KV_FIELD(ART_PLU, NID_KAT, Ulong),       KV_FIELD(ART_PLU, NID_CENY, Ulong),
      KV_FIELD(ART_PLU, NID_JED_SPRZ, Ulong),  KV_FIELD(ART_PLU, NID_JED, Ulong),
      KV_FIELD(ART_PLU, NJED_PRZEL, Real),     KV_FIELD(ART_PLU, NQUANTITY, Real),
      KV_FIELD(ART_PLU, NPURCHASEPRICE, Real), KV_FIELD(ART_PLU, NLASTMODDATE, Ulong),
      KV_FIELD(ART_PLU, NLASTPGMDATE, Ulong)};
  return fields;
}

// ReaderFields has no list for this record, so a caller supplies the names. NVAT can be negative:
// ArticleDepartment stores -3 when it finds no department.
inline const std::vector<RecordField>& EcrDeptFields() {
  static const std::vector<RecordField> fields = {KV_FIELD(ECR_DEPT, NDEPT, Ulong), KV_FIELD(ECR_DEPT, CNAME, CString),
                                                  KV_FIELD(ECR_DEPT, NVAT, Real)};
  return fields;
}

inline const std::vector<RecordField>& EcrUnitFields() {
  static const std::vector<RecordField> fields = {KV_FIELD(ECR_UNIT, NUNIT, Ulong), KV_FIELD(ECR_UNIT, CNAME, CString)};
  return fields;
}

#undef KV_FIELD

// The names each reader writes, ECR_PLU and ART_PLU apart.
struct ReaderFields {
  // Views, not copies: the names must outlive the list, as string literals do.
  std::vector<std::string_view> ecrPlu;
  std::vector<std::string_view> artPlu;
};

// NBASEQ, CBINDPLU, NTARA and CDATE are left out, so a dump through this list does not show
// whatever bytes they hold.
inline const ReaderFields& ArticleReaderFields() {
  static const ReaderFields f = {
      {"NPLU", "CBARCODE", "CNAME", "NVAT", "NINDEXVAT", "NDEPT", "NPRICE", "NFLOAT", "CUNIT", "NUNIT", "LBLOCK", "LPACK",
       "CDESCLINE1", "CDESCLINE2", "CDESCLINE3", "CDESCLINE4", "CDESCLINE5", "CDESCLINE6", "CDESCLINE7", "CDESCLINE8"},
      {"CVAT_SPRZ", "NID_ART", "NID_KODK", "NID_KAT", "NID_CENY", "NID_JED_SPRZ", "NID_JED", "NJED_PRZEL", "NQUANTITY",
       "NPURCHASEPRICE", "NLASTMODDATE", "NLASTPGMDATE"}};
  return f;
}

inline const ReaderFields& LabelReaderFields() {
  static const ReaderFields f = {
      {"NPLU", "CBARCODE", "CNAME", "NVAT", "NINDEXVAT", "NDEPT", "NPRICE", "NFLOAT", "CUNIT", "NUNIT", "NBASEQ",
       "CBINDPLU", "LBLOCK", "LPACK", "CDATE"},
      {"CNAZWAORG", "CNAZWA2", "CPRICE_UNIT", "CNR_SERII", "CVAT_SPRZ", "CINDEKS_KAT", "CINDEKS_HAN", "CKOD_EGZ",
       "NID_ART", "NID_KODK", "NID_KAT", "NID_CENY", "NID_JED_SPRZ", "NID_JED", "NJED_PRZEL", "NQUANTITY",
       "NPURCHASEPRICE"}};
  return f;
}

// NID_KODK is listed although no column supplies it, because GetBarcodeItem sets it to 0.
inline const ReaderFields& BarcodeReaderFields() {
  static const ReaderFields f = {{"NPLU", "CBARCODE", "CNAME", "CBINDPLU"}, {"NID_ART", "NID_KODK"}};
  return f;
}

// With the empty first list NamedFields returns no pairs for ECR_PLU.
inline const ReaderFields& IdReaderFields() {
  static const ReaderFields f = {{}, {"NID_ART"}};
  return f;
}

// A field's value as text: whole numbers plain, REAL in the shortest form that reads back, a
// CSTRING as UTF-8.
inline std::string FieldText(const void* record, const RecordField& field) {
  const char* at = static_cast<const char*>(record) + field.offset;
  switch (field.kind) {
    case FieldKind::Ulong: {
      uint32_t v = 0;
      // Copying the bytes works at any offset, aligned or not, and avoids reading through a cast
      // pointer.
      std::memcpy(&v, at, sizeof v);
      return std::to_string(v);
    }
    case FieldKind::Real: {
      double v = 0;
      std::memcpy(&v, at, sizeof v);
      char text[32];
      // Trailing zeros are dropped: 12.50 gives 12.5 and 3.0 gives 3. The longest result, a
      // negative number with a three-digit exponent, takes 22 characters and fits the buffer.
      const int n = std::snprintf(text, sizeof text, "%.15g", v);
      return std::string(text, static_cast<std::size_t>(n));
    }
    case FieldKind::CString:
      return GetCString(at, field.size);
  }
  // Reached only by a kind outside the enumeration, since each case above returns.
  return {};
}

// The named fields of a record as NAME=value pairs, in the order of names.
inline std::vector<std::pair<std::string, std::string>> NamedFields(const void* record,
                                                                    const std::vector<RecordField>& fields,
                                                                    const std::vector<std::string_view>& names) {
  std::vector<std::pair<std::string, std::string>> out;
  // Names drive the outer loop so that the output follows their order, not the table's. A name the
  // table lacks is skipped silently, and a name given twice comes out twice.
  for (std::string_view name : names)
    for (const RecordField& f : fields)
      if (name == f.name) out.emplace_back(f.name, FieldText(record, f));
  return out;
}

}  // namespace kv::exchange
