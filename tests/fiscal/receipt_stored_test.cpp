/*
 * Prints one stored document through XPRINTFISCALBILL and dumps the resulting traces to stdout for
 * reading; only the returned 1 is asserted.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "fiscal/receipt_stored.h"
#include "tests/fiscal/receipt_fixture.h"

namespace kv {
namespace {

using testing::ReceiptTest;
using tk::Script;

TEST_F(ReceiptTest, Smoke) {
  AddDocument(testing::TwoLineCashDocument());
  // Queued before the call, because the payment window opens while XPRINTFISCALBILL is still
  // running.
  session_.Add(Script().Window("Zatwierdzenie paragonu").Type("WPLATA", "100,00").Press("F10"));
  int32_t result = 0;
  auto sent = Sent([&] { result = XPRINTFISCALBILL(0, 50); });
  EXPECT_EQ(result, 1);
  for (auto& s : sent) std::cout << "SQL: " << s.substr(0, 200) << "\n";
  for (auto& w : WindowsOpened()) std::cout << "WIN: " << w << "\n";
  for (auto& b : BoxTexts()) std::cout << "BOX: " << b << "\n";
  for (auto& o : Ops()) std::cout << "OP: " << o << "\n";
  std::cout << Journal() << "\n";
  // In SQL, joining NULL with || yields NULL, so without ifnull a released SEMAFOR would blank the
  // whole line.
  std::cout << Value("select NUMER_PARAGONU || '|' || FISKALNY_OK || '|' || ifnull(SEMAFOR,'null') || '|' || FLAGA_STANU from DOKUMENT_HANDLOWY where ID_DOKUMENTU_HANDLOWEGO = 50") << "\n";
}

}  // namespace
}  // namespace kv
