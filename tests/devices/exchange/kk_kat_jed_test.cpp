// Barcodes of the marked articles in each device arrangement, departments and units, on the
// small warehouse: a golden row per variant and member.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/exchange/exchange_fields.h"
#include "devices/exchange/exchange_kk_kat_jed.h"
#include "devices/kvscan.h"
#include "tests/devices/exchange/exchange_fixture.h"

namespace kv {
namespace {

// Each case starts from the freshly seeded warehouse, so a count or golden here follows directly
// from the seed rows and changes when they do.
class KkKatJedTest : public kv::testing::OnBothBackends<testing::ExchangeTest> {
 protected:
  // Reads exactly as many rows as the select answered, then once more expecting 0, so both a short
  // and a long count fail. Closes the selection, which lets a test call it several times.
  std::vector<std::string> Barcodes(uint32_t type) {
    const int32_t n = KK_SELECTMARK(type);
    std::vector<std::string> rows;
    for (int32_t i = 0; i < n; ++i) {
      ECR_PLU plu{};
      ART_PLU art{};
      // The fill stops one byte short, keeping the terminating zero from plu{}. A reader that
      // skipped CBINDPLU would show a run of x in the golden instead of an empty field.
      std::memset(plu.CBINDPLU, 'x', sizeof plu.CBINDPLU - 1);
      // The goldens expect 0 here, so the reader has to overwrite the 9.
      art.NID_KODK = 9;
      EXPECT_EQ(KK_GETITEM(&art, &plu), 1);
      rows.push_back(testing::Golden(exchange::BarcodeReaderFields(), plu, art));
    }
    ECR_PLU plu{};
    ART_PLU art{};
    EXPECT_EQ(KK_GETITEM(&art, &plu), 0);
    KK_CLOSE();
    return rows;
  }
};

// Types 61 and 73 select all barcodes, 60, 71 and 72 the pairs. Types outside these, 0 included,
// fall to the additional barcodes.
TEST_P(KkKatJedTest, VariantByDeviceType) {
  struct Case {
    uint32_t type;
    exchange::BarcodeVariant variant;
  };
  using V = exchange::BarcodeVariant;
  for (const Case& c : {Case{61, V::All}, Case{73, V::All}, Case{60, V::Pairs}, Case{71, V::Pairs},
                        Case{72, V::Pairs}, Case{200, V::Additional}, Case{0, V::Additional}, Case{62, V::Additional}})
    EXPECT_EQ(exchange::BarcodeVariantOf(c.type), c.variant) << c.type;
}

// In this variant CBINDPLU is a flag: 0 on the main barcode, 1 on an additional one. Masło shows
// that the main one leads by rule and not by sorting, since 2000000000017 would sort before
// 5900000000028. Article 6 is marked too, but belongs to warehouse 2 and is left out.
TEST_P(KkKatJedTest, EveryBarcodeRowTheMainOneFirst) {
  testing::ExpectGolden("KK_SELECTMARK 61", Barcodes(61), R"(
NPLU=10|CBARCODE=5900000000028|CNAME=Masło|CBINDPLU=0|NID_ART=2|NID_KODK=0
NPLU=10|CBARCODE=2000000000017|CNAME=Masło|CBINDPLU=1|NID_ART=2|NID_KODK=0
NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|CBINDPLU=0|NID_ART=3|NID_KODK=0
NPLU=20|CBARCODE=5900000000097|CNAME=Kawa|CBINDPLU=1|NID_ART=3|NID_KODK=0
NPLU=20|CBARCODE=5900000000103|CNAME=Kawa|CBINDPLU=1|NID_ART=3|NID_KODK=0
NPLU=30|CBARCODE=5900000000011|CNAME=Chleb|CBINDPLU=0|NID_ART=1|NID_KODK=0
NPLU=40|CBARCODE=5900000000042|CNAME=Butelka|CBINDPLU=0|NID_ART=4|NID_KODK=0
)");
}

// Here CBINDPLU carries the additional barcode itself. Kawa has two and gives two rows, while
// Chleb and Butelka have none and give no row.
TEST_P(KkKatJedTest, PairsOfMainAndAdditionalBarcodes) {
  testing::ExpectGolden("KK_SELECTMARK 60", Barcodes(60), R"(
NPLU=10|CBARCODE=5900000000028|CNAME=Masło|CBINDPLU=2000000000017|NID_ART=2|NID_KODK=0
NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|CBINDPLU=5900000000097|NID_ART=3|NID_KODK=0
NPLU=20|CBARCODE=5900000000035|CNAME=Kawa|CBINDPLU=5900000000103|NID_ART=3|NID_KODK=0
)");
}

// Type 61 answers 7: two barcodes of Masło, three of Kawa, one each of Chleb and Butelka. That
// selection is left open after one row, so the next select has to replace it.
TEST_P(KkKatJedTest, AdditionalBarcodesCarryNoStaleSecondColumn) {
  // A wider statement read just before leaves its fifth column in the result buffer.
  ASSERT_EQ(KK_SELECTMARK(61), 7);
  ECR_PLU plu{};
  ART_PLU art{};
  ASSERT_EQ(KK_GETITEM(&art, &plu), 1);
  testing::ExpectGolden("KK_SELECTMARK 200", Barcodes(200), R"(
NPLU=10|CBARCODE=2000000000017|CNAME=Masło|CBINDPLU=|NID_ART=2|NID_KODK=0
NPLU=20|CBARCODE=5900000000097|CNAME=Kawa|CBINDPLU=|NID_ART=3|NID_KODK=0
NPLU=20|CBARCODE=5900000000103|CNAME=Kawa|CBINDPLU=|NID_ART=3|NID_KODK=0
)");
  // Both variants give one row per additional barcode, three on this seed.
  EXPECT_EQ(Barcodes(71).size(), Barcodes(7).size()) << "pairs and additional barcodes count alike";
}

// Departments 0 and -1 of warehouse 1 and department 7 of warehouse 2 stay out of the full list.
TEST_P(KkKatJedTest, DepartmentsAndUnits) {
  auto departments = [](int32_t n) {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < n; ++i) {
      ECR_DEPT d{};
      EXPECT_EQ(KAT_GETITEM(&d), 1);
      std::string row;
      for (const auto& [name, value] : exchange::NamedFields(&d, exchange::EcrDeptFields(), {"NDEPT", "CNAME", "NVAT"}))
        row += (row.empty() ? "" : "|") + name + "=" + value;
      rows.push_back(row);
    }
    return rows;
  };
  testing::ExpectGolden("KAT_SELECTALL", departments(KAT_SELECTALL()), R"(
NDEPT=1|CNAME=Pieczywo|NVAT=8
NDEPT=2|CNAME=Nabiał i kawa|NVAT=23
)");
  ECR_DEPT key{};
  key.NDEPT = 2;
  testing::ExpectGolden("KAT_SELECTDEPT 2", departments(KAT_SELECTDEPT(&key)), R"(
NDEPT=2|CNAME=Nabiał i kawa|NVAT=23
)");
  key.NDEPT = 0;
  EXPECT_EQ(KAT_SELECTDEPT(&key), 1) << "the category of department 0 is asked for by its number";
  // The row of department 0 was counted but not read, so the selection is closed here before the
  // units are selected.
  ART_CLOSE();

  std::vector<std::string> units;
  for (int32_t i = 0, n = JED_SELECTALL(); i < n; ++i) {
    ECR_UNIT u{};
    // Preset to a value no golden row has; the reader must replace it with 1, also for opak.,
    // whose factor in the seed is 6.
    u.NUNIT = 5;
    EXPECT_EQ(JED_GETITEM(&u), 1);
    units.push_back(std::to_string(u.NUNIT) + " " + GetCString(u.CNAME));
  }
  // Company 1 has two units with the short name kg, and they come out as one row. The unit of
  // company 2 is missing.
  testing::ExpectGolden("JED_SELECTALL", units, R"(
1 kg
1 opak.
1 szt.
)");
}

// Category 5 is found although it belongs to warehouse 2, and its VAT code ZW reads as -1. The
// unknown category 99 gives department 0, an empty name and VAT -3, without a warning box.
TEST_P(KkKatJedTest, ArticleDepartmentFoundAndMissing) {
  struct Case {
    uint32_t category;
    uint32_t dept;
    const char* name;
    double vat;
  };
  for (const Case& c : {Case{1, 1, "Pieczywo", 8}, Case{2, 2, "Nabiał i kawa", 23}, Case{5, 7, "Sklepowy", -1},
                        Case{99, 0, "", -3}}) {
    ART_PLU art{};
    ECR_PLU plu{};
    ECR_DEPT dept{};
    // The 77 makes sure that a missing category also writes its 0 into the article record, not
    // only into the department.
    plu.NDEPT = 77;
    art.NID_KAT = c.category;
    ART_GETDEPT(&art, &plu, &dept);
    EXPECT_EQ(dept.NDEPT, c.dept) << c.category;
    EXPECT_EQ(plu.NDEPT, c.dept) << c.category;
    EXPECT_EQ(GetCString(dept.CNAME), c.name) << c.category;
    EXPECT_EQ(double{dept.NVAT}, c.vat) << c.category;
  }
  EXPECT_TRUE(ToolkitBoxes().empty());
}

KV_ON_BOTH_BACKENDS(KkKatJedTest);

}  // namespace
}  // namespace kv
