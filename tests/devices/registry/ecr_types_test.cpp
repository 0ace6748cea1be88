// The device type catalogue: spot ids, the ids it does not hold, the repeated range, and the
// export's CP1250 text owned per thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "devices/registry/ecr_types.h"
#include "devices/kvscan.h"
#include "common/text.h"

namespace kv {
namespace {

TEST(EcrTypes, SpotIds) {
  struct Case {
    uint32_t id;
    const char* text;
  };
  // The texts are compared with their inner and trailing blanks. Ids 1300, 1302 and 1314 belong to
  // the range repeated 1000 higher, so 1302 reads as 302 does. Id 406 has an entry of its own,
  // "Typ nieznany ", which differs from the answer for an id that is not in the catalogue.
  const Case cases[] = {
      {1, "ELZAB     SYSTEM-600 "},
      {8, "FASY   ER 5200 "},
      {13, "DATAPROCESS DSA-4000  PROELCO"},
      {51, "Korvel DOS POS "},
      {58, "NOVITUS   MAŁE TANGO "},
      {99, "ELZAB     JOTA E (6143 PLU)"},
      {100, "MEDESA PLUS 21, PLUS 31"},
      {106, "MEDESA PLUS 21, PLUS 31"},
      {102, "ELZAB      ETA "},
      {300, "ELZAB      ETA "},
      {200, "POSNET  DF-300 "},
      {243, "POSNET  THERMAL HS EJ "},
      {266, "NOVITUS HD E"},
      {302, "Drukarka systemowa"},
      {1302, "Drukarka systemowa"},
      {1300, "ELZAB      ETA "},
      {1314, "LabelWriter 450 (Dymo Label v.8)"},
      {406, "Typ nieznany "},
      {517, "CIPHERLAB CPT-711  (oprog. ELZAB)"},
      {531, "ARGOX  PT-20 (oprog. Koncept-L)"},
      {602, "CAS    AP-1 "},
      {704, "Sprawdzarka systemowa "},
  };
  for (const Case& c : cases) EXPECT_EQ(EcrTypeText(c.id), c.text) << "id " << c.id;
}

TEST(EcrTypes, IdsNotInTheCatalogue) {
  // 1299 and 1315 lie just outside the repeated range, and 4294967295 is the largest value the
  // parameter can take.
  for (uint32_t id : {0u, 20u, 56u, 109u, 224u, 256u, 524u, 703u, 1315u, 1299u, 4294967295u})
    EXPECT_EQ(EcrTypeText(id), "???? ............... ") << "id " << id;
}

TEST(EcrTypes, HoldsTwoHundredFortyEightIds) {
  int known = 0;
  // Each id whose text differs from the placeholder adds 1. Adding or removing an entry below 2000
  // changes the total.
  for (uint32_t id = 0; id < 2000; ++id) known += EcrTypeText(id) != kUnknownEcrType;
  EXPECT_EQ(known, 248);
}

TEST(EcrTypes, ExportGivesCp1250OwnedPerThread) {
  // The pointer is kept across the other thread's call, and the text is compared again afterwards.
  const char* mine = ECR_GETDESCTYPE(58);
  EXPECT_EQ(std::string(mine), ToCp1250("NOVITUS   MAŁE TANGO "));
  EXPECT_EQ(static_cast<unsigned char>(mine[12]), 0xA3) << "Ł in CP1250";
  std::string theirs;
  // The text is copied into a string inside the thread, because the buffer behind the pointer
  // belongs to that thread and must not be read after it ends.
  std::thread other([&] { theirs = ECR_GETDESCTYPE(1); });
  other.join();
  EXPECT_EQ(theirs, "ELZAB     SYSTEM-600 ");
  EXPECT_EQ(std::string(mine), ToCp1250("NOVITUS   MAŁE TANGO ")) << "another thread's call leaves ours alone";
  EXPECT_STREQ(ECR_GETDESCTYPE(20), "???? ............... ");
}

}  // namespace
}  // namespace kv
