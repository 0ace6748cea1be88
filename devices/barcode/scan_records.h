#pragma once
// The records kvscan hands the host's scanner and scale drivers and its document windows.
// Byte images of the host interface: every offset a multiple of 4. REAL members are read and
// written by value only.
#include <cstddef>
#include <cstdint>

namespace kv {

#pragma pack(push, 4)

// The setup of a scanner or scale for its driver; this library writes NTYPE and NCOM only, the
// caller clears the record and owns it.
struct SCANER_SETUP {
  uint32_t NTYPE;     // device type id (ECR.ID_TYPU)
  uint32_t NCOM;      // serial port number (ECR.COM)
  uint32_t NBAUD;
  uint32_t NTIMEOUT;
  uint32_t NREPEAT;
  uint32_t NMUX;
  uint32_t NCHANNEL;
  uint32_t NEPROM;
  uint32_t NFLAGS;
  uint32_t PPROGRESSFUNC;  // a 32-bit handle of the handle table; unused here
};

// What a scanned code is and what it carries, filled by GETBARCODEINFO.
struct BARCODE_INFO {
  uint32_t NTYPE;    // a BarcodeKind value
  uint32_t NPLU;     // 0: none
  double NQUANTITY;  // kilograms, or the quantity of a 15-digit code
  double NAMOUNT;    // the price of a price code
};

#pragma pack(pop)

static_assert(sizeof(SCANER_SETUP) == 40);
static_assert(offsetof(SCANER_SETUP, NCOM) == 4);
static_assert(offsetof(SCANER_SETUP, PPROGRESSFUNC) == 36);
static_assert(sizeof(BARCODE_INFO) == 24);
static_assert(offsetof(BARCODE_INFO, NTYPE) == 0);
static_assert(offsetof(BARCODE_INFO, NPLU) == 4);
static_assert(offsetof(BARCODE_INFO, NQUANTITY) == 8);
static_assert(offsetof(BARCODE_INFO, NAMOUNT) == 16);

// BARCODE_INFO.NTYPE.
namespace BarcodeKind {
inline constexpr uint32_t kNotDecoded = 0;  // use the code as it is
inline constexpr uint32_t kOrdinary13 = 1;
inline constexpr uint32_t kWeight = 2;      // NPLU and NQUANTITY set
inline constexpr uint32_t kPrice = 3;       // NPLU and NAMOUNT set
inline constexpr uint32_t kOrdinary8 = 4;
inline constexpr uint32_t kConsumed = 5;    // taken by the scan mode: the caller does nothing
}  // namespace BarcodeKind

}  // namespace kv
