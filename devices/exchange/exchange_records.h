/*
 * Lays out four flat records as exact byte images. ECR_PLU, ECR_DEPT and ECR_UNIT carry the
 * device's view of an article, a department and a unit, while ART_PLU carries the database row
 * that goes with an article. The readers in exchange_rows.cpp fill the two article records side by
 * side, and exchange_writeback.cpp turns the same records into inserts and updates. The
 * static_asserts at the end pin offsets and the two large sizes, so a changed width, order or
 * packing stops the build instead of shifting data unnoticed.
 */
#pragma once
// Records exchanged with the host and kvfprn through the data-exchange exports. Byte images:
// fields follow each other without gaps (so no padding at all), overlays are unions.
// REAL members may sit on any offset: read and write them by value only.
#include <cstddef>
#include <cstdint>

namespace kv {

#pragma pack(push, 1)

// One entry of a device's article (PLU) table.
struct ECR_PLU {
  // 0 stands for no PLU: UpdatePlu refuses it, and InsertPlu then looks the article up by
  // CBARCODE, which must not be empty.
  uint32_t NPLU;
  char CBARCODE[32];
  char CNAME[48];
  // A percentage, with negative values as symbols: VatDescription turns -1 into ZW and -2 into NP.
  // Offset 84 is not a multiple of 8, so no double pointer or reference may be bound to it.
  double NVAT;
  uint32_t NINDEXVAT;
  uint32_t NDEPT;
  // Gross for goods: Prepare divides it by (NVAT + 100) / 100, so 12.30 at a rate of 23 is written
  // with a net price of 10.00.
  double NPRICE;
  double NMAXPRICE;
  union { double NMINPRICE; double NOFFERPRICE; };
  uint32_t NFLOAT;
  char CUNIT[16];
  uint32_t NUNIT;
  union { uint32_t LSINGLE; uint32_t NBESTBEFOREFORMULA; };
  // One value under two names: ClearIdsAndDeviceFields stores 0 in NBASEQ and thereby clears
  // NCNTDAY.
  union { uint32_t NBASEQ; uint32_t NCNTDAY; };
  union { uint32_t LSCALE; uint32_t NGROUP; };
  union { uint32_t LAUTODEL; uint32_t NGROUP2; };
  uint32_t NMODEPRICE;
  uint32_t NMODESALE;
  uint32_t NHALO;
  uint32_t NLINKPLU;
  char CBINDPLU[32];
  uint32_t LBLOCK;
  // 1 marks packaging. The row readers set it before they read a price, because it decides which
  // column goes into NPRICE; Prepare uses it to skip the net conversion.
  uint32_t LPACK;
  uint32_t LPGMEAN;
  uint32_t NLABELFORMAT;
  union { double NTARA; double NBASEQTY; };
  char CDATE[16];
  char CEXTDATE[16];
  // The 25 bytes hold 24 single-byte characters and a terminator; SplitDescriptionLines cuts at
  // the same 24.
  char CDESCLINE1[25];
  char CDESCLINE2[25];
  char CDESCLINE3[25];
  char CDESCLINE4[25];
  char CDESCLINE5[25];
  char CDESCLINE6[25];
  char CDESCLINE7[25];
  char CDESCLINE8[25];
  uint32_t NKEYBORD;
};

// The database side of one article or contractor row: thirteen text slots that the article
// and contractor views name apart, the numbers, two spare buffers.
struct ART_PLU {
  // Every slot takes 256 bytes whichever view is used, so slot n starts at (n - 1) * 256. A write
  // through a shorter view has to respect that view's own length, and a slot holds only one of its
  // views at a time.
  union { char CSTRING1[256]; char CNAZWAORG[201]; char CNAZWAPELNAKONTRAHENTA[201]; };
  union { char CSTRING2[256]; char CMASKA_IKAT[31]; char CNAZWAKONTRAHENTA[51]; };
  union { char CSTRING3[256]; char CMASKA_IHAN[31]; char CULICALOKALKONTRAHENTA[51]; };
  union { char CSTRING4[256]; char CNAZWA2[41]; char CMIEJSCOWOSCKONTRAHENTA[51]; };
  union { char CSTRING5[256]; char CPRICE_UNIT[24]; char CULICALOKALKORKONTRAHENTA[51]; };
  union { char CSTRING6[256]; char CNR_SERII[51]; char CMIEJSCOWOSCKORKONTRAHENTA[51]; };
  union { char CSTRING7[256]; char CVAT_SPRZ[8]; char CKODKRESKOWYKONTRAHENTA[21]; };
  union { char CSTRING8[256]; char CINDEKS_KAT[21]; char CKODPOCZTOWYKONTRAHENTA[21]; };
  union { char CSTRING9[256]; char CINDEKS_HAN[21]; char CKODPOCZTOWYKORKONTRAHENTA[21]; };
  union { char CSTRING10[256]; char CJED_NAZWA[24]; char CULICALOKALDOSTAWA[51]; };
  union { char CSTRING11[256]; char CJED_ZAK_NAZWA[24]; char CMIEJSCOWOSCDOSTAWA[51]; };
  union { char CSTRING12[256]; char CJED_MAG_NAZWA[24]; char CKODPOCZTOWYDOSTAWA[21]; };
  union { char CSTRING13[256]; char CKOD_EGZ[101]; };
  uint32_t NID_ART;
  uint32_t NID_KODK;
  // The article reader stores the category id here, which overwrites a warehouse id put into
  // NID_MAG before.
  union { uint32_t NID_KAT; uint32_t NID_MAG; };
  uint32_t NID_CENY;
  uint32_t NID_JED_SPRZ;
  uint32_t NID_JED;
  double NJED_PRZEL;
  double NSTAN_JED_MAG;
  double NSTAN_JED_SPRZ;
  double NSTAN_JED_ZAK;
  double NQUANTITY;
  double NAMOUNT;
  // For goods, a label row puts c.cena_netto here unless the member names another column, and the
  // overlay makes it readable as NPRICENETTO.
  union { double NPURCHASEPRICE; double NPRICENETTO; };
  // This and the next field are host day numbers: the database day plus 36163, with 0 for no date.
  uint32_t NLASTMODDATE;
  uint32_t NLASTPGMDATE;
  // 50 * 255 = 12750 bytes, which moves the next field from 3416 to 16166.
  char AVAX[50][255];
  char PVAX1000[1001];
};

// One device department; the host's record may go on beyond these fields.
struct ECR_DEPT {
  uint32_t NDEPT;
  char CNAME[48];
  double NVAT;
};

// One device unit; the host's record may go on beyond these fields.
struct ECR_UNIT {
  uint32_t NUNIT;
  char CNAME[8];
};

#pragma pack(pop)

// The eight description lines end at 268 + 8 * 25 = 468, and NKEYBORD adds the last 4 bytes.
// Alignment padding anywhere would break this sum.
static_assert(sizeof(ECR_PLU) == 472);
static_assert(offsetof(ECR_PLU, CBARCODE) == 4 && offsetof(ECR_PLU, CNAME) == 36);
static_assert(offsetof(ECR_PLU, NVAT) == 84 && offsetof(ECR_PLU, NINDEXVAT) == 92);
static_assert(offsetof(ECR_PLU, NDEPT) == 96 && offsetof(ECR_PLU, NPRICE) == 100);
static_assert(offsetof(ECR_PLU, NMAXPRICE) == 108 && offsetof(ECR_PLU, NMINPRICE) == 116);
static_assert(offsetof(ECR_PLU, NOFFERPRICE) == 116 && offsetof(ECR_PLU, NFLOAT) == 124);
static_assert(offsetof(ECR_PLU, CUNIT) == 128 && offsetof(ECR_PLU, NUNIT) == 144);
static_assert(offsetof(ECR_PLU, LSINGLE) == 148 && offsetof(ECR_PLU, NBESTBEFOREFORMULA) == 148);
static_assert(offsetof(ECR_PLU, NBASEQ) == 152 && offsetof(ECR_PLU, NCNTDAY) == 152);
static_assert(offsetof(ECR_PLU, LSCALE) == 156 && offsetof(ECR_PLU, NGROUP) == 156);
static_assert(offsetof(ECR_PLU, LAUTODEL) == 160 && offsetof(ECR_PLU, NGROUP2) == 160);
static_assert(offsetof(ECR_PLU, NMODEPRICE) == 164 && offsetof(ECR_PLU, NMODESALE) == 168);
static_assert(offsetof(ECR_PLU, NHALO) == 172 && offsetof(ECR_PLU, NLINKPLU) == 176);
static_assert(offsetof(ECR_PLU, CBINDPLU) == 180 && offsetof(ECR_PLU, LBLOCK) == 212);
static_assert(offsetof(ECR_PLU, LPACK) == 216 && offsetof(ECR_PLU, LPGMEAN) == 220);
static_assert(offsetof(ECR_PLU, NLABELFORMAT) == 224 && offsetof(ECR_PLU, NTARA) == 228);
static_assert(offsetof(ECR_PLU, NBASEQTY) == 228 && offsetof(ECR_PLU, CDATE) == 236);
static_assert(offsetof(ECR_PLU, CEXTDATE) == 252 && offsetof(ECR_PLU, CDESCLINE1) == 268);
static_assert(offsetof(ECR_PLU, CDESCLINE2) == 293 && offsetof(ECR_PLU, CDESCLINE3) == 318);
static_assert(offsetof(ECR_PLU, CDESCLINE4) == 343 && offsetof(ECR_PLU, CDESCLINE5) == 368);
static_assert(offsetof(ECR_PLU, CDESCLINE6) == 393 && offsetof(ECR_PLU, CDESCLINE7) == 418);
static_assert(offsetof(ECR_PLU, CDESCLINE8) == 443 && offsetof(ECR_PLU, NKEYBORD) == 468);

// 13 * 256 = 3328 for the slots, 24 for six ids, 56 for seven REAL values, 8 for two days, then
// 12750 and 1001 for the buffers.
static_assert(sizeof(ART_PLU) == 17167);
static_assert(offsetof(ART_PLU, CSTRING2) == 256 && offsetof(ART_PLU, CSTRING13) == 3072);
static_assert(offsetof(ART_PLU, CVAT_SPRZ) == 1536 && offsetof(ART_PLU, CJED_NAZWA) == 2304);
static_assert(offsetof(ART_PLU, CJED_ZAK_NAZWA) == 2560 && offsetof(ART_PLU, CJED_MAG_NAZWA) == 2816);
static_assert(offsetof(ART_PLU, CINDEKS_KAT) == 1792 && offsetof(ART_PLU, CINDEKS_HAN) == 2048);
static_assert(offsetof(ART_PLU, CMASKA_IKAT) == 256 && offsetof(ART_PLU, CMASKA_IHAN) == 512);
static_assert(offsetof(ART_PLU, CNAZWAORG) == 0 && offsetof(ART_PLU, CNAZWA2) == 768);
static_assert(offsetof(ART_PLU, CPRICE_UNIT) == 1024 && offsetof(ART_PLU, CNR_SERII) == 1280);
static_assert(offsetof(ART_PLU, CKOD_EGZ) == 3072);
static_assert(offsetof(ART_PLU, CNAZWAKONTRAHENTA) == 256 && offsetof(ART_PLU, CNAZWAPELNAKONTRAHENTA) == 0);
static_assert(offsetof(ART_PLU, CKODKRESKOWYKONTRAHENTA) == 1536);
static_assert(offsetof(ART_PLU, CULICALOKALKONTRAHENTA) == 512 && offsetof(ART_PLU, CMIEJSCOWOSCKONTRAHENTA) == 768);
static_assert(offsetof(ART_PLU, CKODPOCZTOWYKONTRAHENTA) == 1792 && offsetof(ART_PLU, CULICALOKALKORKONTRAHENTA) == 1024);
static_assert(offsetof(ART_PLU, CMIEJSCOWOSCKORKONTRAHENTA) == 1280 && offsetof(ART_PLU, CKODPOCZTOWYKORKONTRAHENTA) == 2048);
static_assert(offsetof(ART_PLU, CULICALOKALDOSTAWA) == 2304 && offsetof(ART_PLU, CMIEJSCOWOSCDOSTAWA) == 2560);
static_assert(offsetof(ART_PLU, CKODPOCZTOWYDOSTAWA) == 2816);
static_assert(offsetof(ART_PLU, NID_ART) == 3328 && offsetof(ART_PLU, NID_KODK) == 3332);
static_assert(offsetof(ART_PLU, NID_KAT) == 3336 && offsetof(ART_PLU, NID_MAG) == 3336);
static_assert(offsetof(ART_PLU, NID_CENY) == 3340 && offsetof(ART_PLU, NID_JED_SPRZ) == 3344);
static_assert(offsetof(ART_PLU, NID_JED) == 3348 && offsetof(ART_PLU, NJED_PRZEL) == 3352);
static_assert(offsetof(ART_PLU, NSTAN_JED_MAG) == 3360 && offsetof(ART_PLU, NSTAN_JED_SPRZ) == 3368);
static_assert(offsetof(ART_PLU, NSTAN_JED_ZAK) == 3376 && offsetof(ART_PLU, NQUANTITY) == 3384);
static_assert(offsetof(ART_PLU, NAMOUNT) == 3392 && offsetof(ART_PLU, NPURCHASEPRICE) == 3400);
static_assert(offsetof(ART_PLU, NPRICENETTO) == 3400 && offsetof(ART_PLU, NLASTMODDATE) == 3408);
static_assert(offsetof(ART_PLU, NLASTPGMDATE) == 3412 && offsetof(ART_PLU, AVAX) == 3416);
static_assert(offsetof(ART_PLU, PVAX1000) == 16166);

// Only offsets are checked here, not sizes, since the host's records may be longer. For the same
// reason sizeof is no valid step through an array of the host's records.
static_assert(offsetof(ECR_DEPT, CNAME) == 4 && offsetof(ECR_DEPT, NVAT) == 52);
static_assert(offsetof(ECR_UNIT, CNAME) == 4);

}  // namespace kv
