#pragma once
// The barcodes of the marked articles in a device model's arrangement, the warehouse's
// departments, the company's unit short names, and one article's department.
#include <cstdint>

#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

enum class BarcodeVariant {
  Additional,  // the additional barcodes: four columns
  Pairs,       // main and additional barcode
  All,         // every barcode row, the main one flagged "0" and first
};
BarcodeVariant BarcodeVariantOf(uint32_t deviceType);

int32_t SelectMarkedBarcodes(uint32_t deviceType);
int32_t GetBarcodeItem(ART_PLU& art, ECR_PLU& plu);
int32_t SelectAllDepartments();
int32_t SelectDepartment(const ECR_DEPT& dept);
int32_t GetDepartmentItem(ECR_DEPT& dept);
int32_t SelectAllUnits();
int32_t GetUnitItem(ECR_UNIT& unit);
void ArticleDepartment(const ART_PLU& art, ECR_PLU& plu, ECR_DEPT& dept);

}  // namespace kv::exchange
