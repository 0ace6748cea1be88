/*
 * Connects the decoder to the host: it supplies settings, label definitions and PLU lookups, keeps
 * the scan mode between scans and carries out what a decoding asks for. GetBarcodeInfo is the path
 * of a scan: settings, then definitions, then the decoding under the scan-mode lock, then the
 * window and key. Definitions are shared as immutable snapshots, replaced whole under their own
 * lock, so a decoding keeps the set it began with while another thread changes the queue.
 */
#include "devices/barcode/weighed_codes.h"

#include <mutex>
#include <utility>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit.h"
#include "devices/exchange/selection.h"
#include "devices/module/kvscan_main.h"
#include "devices/registry/registry.h"
#include "devices/windows/scan_mode_window.h"

namespace kv::scan {
namespace {

// WeighedCodeQueue: the snapshot and whether it was loaded.
struct DefinitionsData {
  std::mutex mutex;
  // Starts as an empty list rather than null, so a reader can use it without a check.
  std::shared_ptr<const WeighedCodeDefs> defs = std::make_shared<const WeighedCodeDefs>();
  bool loaded = false;
};

DefinitionsData& Definitions() {
  static DefinitionsData data;
  return data;
}

// ScanModeState and its lock.
struct ScanModeData {
  std::mutex mutex;
  ScanModeState state;
};

ScanModeData& ScanMode() {
  static ScanModeData data;
  return data;
}

int32_t RecordPlu(TableFile& table) { return static_cast<int32_t>(table.Record().GetLong("PLU")); }

// The host as the decoder reads it, on the calling thread.
class HostDecodeContext : public DecodeContext {
 public:
  HostDecodeContext(DecodeConfig config, std::shared_ptr<const WeighedCodeDefs> defs)
      : config_(std::move(config)), defs_(std::move(defs)) {}
  const DecodeConfig& Config() const override { return config_; }
  const WeighedCodeDefs& Definitions() const override { return *defs_; }
  int32_t PluForBarcode(std::string_view code) override { return scan::PluForBarcode(code); }
  int32_t PositionPlu() override { return RecordPlu(POZYCJA_DOKUMENTU_MAGAZYNOWEGO_V()); }
  int32_t ArticlePlu() override { return RecordPlu(ARTYKUL()); }

 private:
  DecodeConfig config_;
  std::shared_ptr<const WeighedCodeDefs> defs_;
};

// The definitions, loaded at the first decoding of the process.
std::shared_ptr<const WeighedCodeDefs> LoadedDefinitions() {
  {
    DefinitionsData& data = Definitions();
    std::lock_guard lock(data.mutex);
    if (data.loaded) return data.defs;
  }
  // Loading happens outside the lock, because ReplaceWeighedCodeQueue takes the same mutex. Two
  // threads may therefore both load at first; the later result stands.
  LoadWeighedCodeDefs();
  return WeighedCodeQueue();
}

WeighedCodeDef DefinitionOfRow(const SelectionRow& row) {
  // Column numbers follow the select list in LoadWeighedCodeDefs and must change with it.
  WeighedCodeDef def;
  def.CPREFIX = CutUtf8(row.Text(1), 2);
  def.NTYPE = row.Ulong(2);
  def.NID_PLU = row.Ulong(3);
  def.NLEN = row.Ulong(4);
  def.CSTRUCT = CutUtf8(row.Text(5), 20);
  return def;
}

}  // namespace

std::shared_ptr<const WeighedCodeDefs> WeighedCodeQueue() {
  DefinitionsData& data = Definitions();
  std::lock_guard lock(data.mutex);
  return data.defs;
}

bool WeighedCodeQueueLoaded() {
  DefinitionsData& data = Definitions();
  std::lock_guard lock(data.mutex);
  return data.loaded;
}

void ReplaceWeighedCodeQueue(WeighedCodeDefs defs) {
  auto snapshot = std::make_shared<const WeighedCodeDefs>(std::move(defs));
  DefinitionsData& data = Definitions();
  std::lock_guard lock(data.mutex);
  data.defs = std::move(snapshot);
  data.loaded = true;
}

void ChangeWeighedCodeQueue(const std::function<void(WeighedCodeDefs&)>& change) {
  DefinitionsData& data = Definitions();
  std::lock_guard lock(data.mutex);
  // Readers may hold the current snapshot, so a copy is edited and swapped in. The lock is held
  // during change, which must not call the other queue functions: the mutex is not recursive.
  WeighedCodeDefs copy = *data.defs;
  change(copy);
  data.defs = std::make_shared<const WeighedCodeDefs>(std::move(copy));
}

void ClearWeighedCodeQueue() {
  DefinitionsData& data = Definitions();
  std::lock_guard lock(data.mutex);
  data.defs = std::make_shared<const WeighedCodeDefs>();
  // The next decoding that needs definitions loads them again.
  data.loaded = false;
}

void FreeWeighedCodeQueue() { ClearWeighedCodeQueue(); }

WeighedCodeDef DeriveWeighedCodeDef(std::string_view structure) {
  WeighedCodeDef def;
  def.CSTRUCT = CutUtf8(structure, 20);
  def.CPREFIX = CutUtf8(structure, 2);
  def.NLEN = static_cast<uint32_t>(ToCp1250(def.CSTRUCT).size());  // characters: one byte each in CP1250
  // The structure 28TTTTTWWWWWK gives prefix 28, length 13, five PLU digits and type 2, a weight;
  // without WWWWW the type is 3, a price.
  def.NID_PLU = structure.find("TTTTT") != std::string_view::npos ? 5 : 4;
  def.NTYPE = structure.find("WWWWW") != std::string_view::npos ? 2 : 3;
  return def;
}

void LoadWeighedCodeDefs() {
  const std::string company = SqlLiteral(Glo().ID_FIRMY);
  WeighedCodeDefs defs;
  bool failedRead = false;
  if (EXECSQL("select count(*) from KOD_KRESKOWY_WAGOWY where AKTYWNY = 1 and ID_FIRMY = " + company) ==
          kErrNoError &&
      NextSqlRow()) {
    const int64_t count = SelectionRow{}.Ulong(1);
    if (count > 0) {
      EXECSQL("select PREFIKS, TYP, N_PLU, DLUGOSC, STRUKTURA from KOD_KRESKOWY_WAGOWY where AKTYWNY = 1 and "
              "ID_FIRMY = " +
              company);
      // The counted number of rows bounds the loop, so an error inside it is a read that failed
      // and not the normal end. Rows read before it are kept.
      for (int64_t i = 0; i < count; ++i) {
        NextVaxRow();
        if (ErrorCode() != kErrNoError) {
          failedRead = true;
          break;
        }
        defs.push_back(DefinitionOfRow(SelectionRow{}));
      }
    }
  }
  if (failedRead) ShowRegistryWarning();
  CLOSESQL();
  // An empty or partial list also counts as loaded, so later decodings do not query again until
  // the queue is cleared.
  ReplaceWeighedCodeQueue(std::move(defs));
}

int32_t PluForBarcode(std::string_view code) {
  int32_t plu = 0;
  // No row and a failed query both give 0, which the decoder takes as no article.
  if (EXECSQL("select a.PLU from kod_kreskowy k, artykul a where k.id_artykulu = a.id_artykulu and  k.id_magazynu=" +
              SqlLiteral(Glo().ID_MAGAZYNU) + " and k.kod_kreskowy=" + SqlText(code)) == kErrNoError &&
      NextSqlRow())
    plu = static_cast<int32_t>(SelectionRow{}.Ulong(1));
  CLOSESQL();
  return plu;
}

DecodeConfig ReadDecodeConfig() {
  DecodeConfig config;
  config.decodingOff = TrimRight(POBIERZPARAMKONF("DekodujKodyWazone", "s")) == "Nie";
  config.pluDigits = TrimRight(POBIERZPARAMKONF("KodWIloscZnakowPLU", "s"));
  return config;
}

ScanModeState ScanModeSnapshot() {
  ScanModeData& data = ScanMode();
  std::lock_guard lock(data.mutex);
  return data.state;
}

void ResetScanMode() {
  ScanModeData& data = ScanMode();
  std::lock_guard lock(data.mutex);
  data.state = ScanModeState{};
}

int32_t GetBarcodeInfo(std::string& code, BARCODE_INFO& info) {
  ScanLibrary();  // the library's load comes first: it starts without definitions
  DecodeConfig config = ReadDecodeConfig();
  // With decoding off the database is not asked for definitions.
  std::shared_ptr<const WeighedCodeDefs> defs =
      config.decodingOff ? std::make_shared<const WeighedCodeDefs>() : LoadedDefinitions();
  HostDecodeContext context(std::move(config), std::move(defs));
  DecodeResult result;
  {
    ScanModeData& data = ScanMode();
    std::lock_guard lock(data.mutex);
    // The lock covers the whole decoding, lookups included, because one scan reads and changes
    // several fields that belong together. The context must therefore not call ScanModeSnapshot or
    // ResetScanMode.
    result = DecodeBarcode(data.state, context, code);
  }
  code = std::move(result.code);
  info = result.info;
  // Both actions wait until the lock is released, so window code they start may read or reset the
  // scan mode.
  if (result.consume) ConsumeScannedCode(result.mode);
  if (result.key != 0) FeedKeyToCurrentWindow(result.key);
  return result.answer;
}

void ConsumeScannedCode(int32_t mode) {
  MessageBeep();
  ScaleOnReadBarCode(mode);
}

void FeedKeyToCurrentWindow(int32_t key) {
  if (tk::Window* w = tk::CurrentWindow()) w->PressKey(key);
}

}  // namespace kv::scan
