#pragma once
// The variable-length data of a printer job: the items of a bill and the articles of a PLU
// check, each one contiguous array of fixed-layout records that the server reads as it is.
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "common/fprn_records.h"

namespace kv {

// A fixed-capacity array of records: capacity fixed by Init, records beyond it dropped.
template <class Record>
class FPrnRecordArray {
 public:
  // Frees what it held before, then makes room for capacity records.
  void Init(uint32_t capacity) {
    Free();
    try {
      slots_.assign(capacity, Record{});
    } catch (const std::bad_alloc&) {
      slots_.clear();
    }
  }
  // Copies one record into the next free slot; a full array drops it.
  void Add(const Record& record) {
    if (count_ < slots_.size()) slots_[count_++] = record;
  }
  void Free() {
    std::vector<Record>().swap(slots_);
    count_ = 0;
  }
  Record* Address() { return slots_.empty() ? nullptr : slots_.data(); }
  const Record* Address() const { return slots_.empty() ? nullptr : slots_.data(); }
  uint32_t MaxItems() const { return static_cast<uint32_t>(slots_.size()); }
  uint32_t CntItems() const { return count_; }

 private:
  std::vector<Record> slots_;
  uint32_t count_ = 0;
};
static_assert(sizeof(BILL_ITEM) == 136 && sizeof(FPRN_PLUITEM) == 44, "records keep their stride in the array");

// A bill: its items, the receipt number and the invoice header fields (UTF-8).
class FPrnBillClass {
 public:
  FPrnBillClass() = default;
  FPrnBillClass(const FPrnBillClass&) = delete;
  FPrnBillClass& operator=(const FPrnBillClass&) = delete;

  void Construct() { items_.Free(); }
  void Init(uint32_t capacity) { items_.Init(capacity); }
  void Add(const BILL_ITEM& item) { items_.Add(item); }
  void Free() { items_.Free(); }
  void Destruct() { items_.Free(); }

  BILL_ITEM* M_NADDRESS() { return items_.Address(); }
  const BILL_ITEM* M_NADDRESS() const { return items_.Address(); }
  uint32_t M_NMAXITEMS() const { return items_.MaxItems(); }
  uint32_t M_NCNTITEMS() const { return items_.CntItems(); }

  std::string M_CNOBILL;
  uint32_t M_NINVOICEMODE = 0;
  std::string M_CNOINVOICE;
  std::string M_CNIPINVOICE;
  std::string M_CNAMEINVOICE;
  std::string M_CADDRESSINVOICE;
  std::string M_CPAYMENTINVOICE;
  std::string M_CSIGNISSUEINVOICE;
  std::string M_CSIGNRECEIVEINVOICE;
  std::string M_CINVOICEINFO;
  uint32_t M_NFLAGS = 0;  // 0x400 print the remarks, 0x800 print issuer and receiver

 private:
  FPrnRecordArray<BILL_ITEM> items_;
};

// The articles of a PLU check.
class FPrnPluListClass {
 public:
  FPrnPluListClass() = default;
  FPrnPluListClass(const FPrnPluListClass&) = delete;
  FPrnPluListClass& operator=(const FPrnPluListClass&) = delete;

  void Construct() { items_.Free(); }
  void Init(uint32_t capacity) { items_.Init(capacity); }
  void Add(const FPRN_PLUITEM& item) { items_.Add(item); }
  void Free() { items_.Free(); }
  void Destruct() { items_.Free(); }

  FPRN_PLUITEM* M_NADDRESS() { return items_.Address(); }
  const FPRN_PLUITEM* M_NADDRESS() const { return items_.Address(); }
  uint32_t M_NMAXITEMS() const { return items_.MaxItems(); }
  uint32_t M_NCNTITEMS() const { return items_.CntItems(); }

 private:
  FPrnRecordArray<FPRN_PLUITEM> items_;
};

}  // namespace kv
