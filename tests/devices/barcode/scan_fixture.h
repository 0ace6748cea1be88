#pragma once
// The demo company's database with the headless toolkit on a test clock: the scan-mode window
// closes on its own ticks without waiting, and the module's barcode data starts afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "devices/barcode/weighed_codes.h"
#include "platform/toolkit/session.h"
#include "tests/devices/device_db_fixture.h"

namespace kv::testing {

class ScanDbTest : public DeviceDbTest {
 protected:
  void SetUp() override {
    DeviceDbTest::SetUp();
    tk::SetClock(&clock);
    session.OnFailure([](const std::string& m) { ADD_FAILURE() << m; });
    session.SetIdleLimit(std::chrono::milliseconds(3000));
    scan::ClearWeighedCodeQueue();
    scan::ResetScanMode();
  }
  void TearDown() override {
    scan::ClearWeighedCodeQueue();
    scan::ResetScanMode();
    tk::SetClock(nullptr);
    DeviceDbTest::TearDown();
  }

  void SetParameter(const std::string& key, const std::string& value) {
    Exec("update PARAMETR_KONF set WARTOSC = " + SqlText(value) + " where KLUCZ = " + SqlText(key));
  }

  // The barcode of a demo article.
  std::string ArticleBarcode(int id) {
    return Rows("select KOD_KRESKOWY from ARTYKUL where ID_ARTYKULU = " + std::to_string(id)).at(0).at(0);
  }

  tk::TestClock clock;
  tk::Session session;
};

}  // namespace kv::testing
