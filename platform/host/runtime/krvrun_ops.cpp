// Configuration parameters, permissions, numbering formats, VAT and currency look-ups, marks,
// list icons and the runtime's module entry points.
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>

#include "common/krvrun.h"
#include "common/temra.h"
#include "common/text.h"
#include "platform/host/runtime/text_util.h"
#include "platform/host/runtime/thread_state.h"

namespace kv {

using runtime::QueryRow;
using runtime::QueryValue;
using runtime::UserLiteral;

std::string POBIERZPARAMKONF(std::string_view key, std::string_view level) {
  try {
    const std::string keyLiteral = SqlText(key);
    const std::string lvl = runtime::AsciiLower(level);
    if (lvl == "u") {
      std::optional<std::string> own = QueryValue(
          "select WARTOSC from PARAMETR_KONF where KLUCZ = " + keyLiteral +
          " and POZIOM = 'u' and ID_UZYTKOWNIKA = " + UserLiteral());
      if (own) return TrimRight(*own);
    } else if (lvl != "s") {
      return {};
    }
    std::optional<std::string> system =
        QueryValue("select WARTOSC from PARAMETR_KONF where KLUCZ = " + keyLiteral + " and POZIOM = 's'");
    return system ? TrimRight(*system) : std::string{};
  } catch (const std::exception&) {
    return {};
  }
}

int32_t POBIERZUPRAWNIENIE(std::string_view name, std::initializer_list<int32_t> qualifiers) {
  if (qualifiers.size() > 5) return 0;
  try {
    std::string statement = "select count(*) from UPRAWNIENIE_UZYTKOWNIKA where ID_UZYTKOWNIKA = " +
                            UserLiteral() + " and NAZWA = " + SqlText(name);
    int k = 1;
    for (int32_t q : qualifiers) {
      const std::string column = "P" + std::to_string(k++);
      statement += " and (" + column + " is null or " + column + " = " + SqlLiteral(q) + ")";
    }
    return runtime::ParseLong(QueryValue(statement).value_or("0")) > 0 ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

int32_t POBIERZFORMATNUMERACJI(uint8_t documentClass, int32_t typeId, int32_t secondId,
                               std::string& format, uint8_t& flag1, uint8_t& flag2, uint8_t& flag3) {
  try {
    const std::string second = SqlLiteral(secondId);
    std::optional<std::vector<std::string>> row = QueryRow(
        "select FORMAT, FLAGA1, FLAGA2, FLAGA3 from FORMAT_NUMERACJI where KLASA = " +
        SqlLiteral(int32_t{documentClass}) + " and ID_TYPU = " + SqlLiteral(typeId) +
        " and (ID_REJESTRU = " + second + " or ID_REJESTRU = 0)" +
        " order by case when ID_REJESTRU = " + second + " then 0 else 1 end");
    if (!row || row->size() < 4) return 0;
    format = CutUtf8((*row)[0], 49);
    flag1 = static_cast<uint8_t>(runtime::ParseLong((*row)[1]));
    flag2 = static_cast<uint8_t>(runtime::ParseLong((*row)[2]));
    flag3 = static_cast<uint8_t>(runtime::ParseLong((*row)[3]));
    return 1;
  } catch (const std::exception&) {
    return 0;
  }
}

double POBIERZSTAWKEVAT(std::string_view symbol) { return FindVatRate(symbol).value_or(0.0); }

namespace {

// The symbol's rate; failed when the database could not be asked (an answer of no rate is
// no failure).
std::optional<double> QueryVatRate(const std::string& symbol, bool& failed) {
  failed = false;
  try {
    std::optional<std::string> rate =
        QueryValue("select STAWKA from STAWKA_VAT where KOD_VAT = " + SqlText(symbol), failed);
    if (!rate) return std::nullopt;
    // A NULL or a text that is no number is no rate either.
    const std::string text = Trim(*rate);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      return std::nullopt;
    return value;
  } catch (const std::exception&) {
    failed = true;
    return std::nullopt;
  }
}

}  // namespace

std::optional<double> FindVatRate(std::string_view symbol) {
  const std::string trimmed = TrimRight(symbol);
  runtime::ThreadState& t = runtime::Thread();
  bool failed = false;
  if (t.vatRateScopes == 0) return QueryVatRate(trimmed, failed);
  if (auto kept = t.vatRates.find(trimmed); kept != t.vatRates.end()) return kept->second;
  const std::optional<double> rate = QueryVatRate(trimmed, failed);
  // Only the database's answer is kept: a failed look-up is asked again on the next line.
  if (!failed) t.vatRates.emplace(trimmed, rate);
  return rate;
}

VatRateScope::VatRateScope() { ++runtime::Thread().vatRateScopes; }

VatRateScope::~VatRateScope() {
  runtime::ThreadState& t = runtime::Thread();
  if (--t.vatRateScopes == 0) t.vatRates.clear();
}

double WAL_POBIERZPRZELICZNIK(std::string_view symbol, std::string_view /*table*/, int32_t hostDay) {
  const std::string sym = TrimRight(symbol);
  if (sym.empty() || runtime::AsciiLower(sym) == "pln") return 1.0;
  try {
    // The rate of a day holds from its first moment: rows dated before the next day count.
    const int64_t nextDay = int64_t{hostDay} - kHostDayOffset + 1;
    std::optional<std::vector<std::string>> row = QueryRow(
        "select k.KURS_SREDNI, w.MNOZNIK_WALUTY from KURSY_WALUT k, WALUTY w where w.SYM_WALUTY = k.SYM_WALUTY"
        " and k.SYM_WALUTY = " + SqlText(sym) + " and k.DATA < " + SqlLiteral(nextDay) + " order by k.DATA desc");
    if (!row || row->size() < 2) return 0.0;
    // A rate may be quoted for several units of the currency.
    const double units = runtime::ParseDouble((*row)[1]);
    return units > 0 ? runtime::ParseDouble((*row)[0]) / units : 0.0;
  } catch (const std::exception&) {
    return 0.0;
  }
}

// ---- marks ----

namespace {

std::string MarkCondition(int32_t usage) {
  return "id_sesji = " + UserLiteral() + " and uzycie = " + SqlLiteral(usage);
}

bool RunMarkStatement(const std::string& statement) {
  try {
    return runtime::ExecuteQuiet(statement);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool ZAZNACZSQL(int32_t usage, double id, double quantity) {
  const std::string idLiteral = SqlLiteral(id);
  return RunMarkStatement("insert into zaznaczone (id_sesji, uzycie, id, ilosc) select " + UserLiteral() +
                          ", " + SqlLiteral(usage) + ", " + idLiteral + ", " + SqlLiteral(quantity) +
                          " where not exists (select 1 from zaznaczone where " + MarkCondition(usage) +
                          " and id = " + idLiteral + ")");
}

bool ODZNACZSQL(int32_t usage, double id) {
  return RunMarkStatement("delete from zaznaczone where " + MarkCondition(usage) + " and id = " +
                          SqlLiteral(id));
}

bool ODZNACZALLSQL(int32_t usage) {
  return RunMarkStatement("delete from zaznaczone where " + MarkCondition(usage));
}

// ---- list icons ----

namespace {

struct BrowserIcons {
  std::mutex mutex;
  BrowserIconsApplier applier;
  std::map<const PopupMenu*, std::array<std::string, 4>> given;
};

BrowserIcons& Icons() {
  static BrowserIcons icons;
  return icons;
}

}  // namespace

void USTAW4IKONYBROWSERA(PopupMenu* popup) {
  if (!popup) return;
  std::array<std::string, 4> icons;
  for (std::size_t i = 0; i < icons.size(); ++i) icons[i] = kBrowserIcons[i];
  BrowserIconsApplier applier;
  {
    BrowserIcons& state = Icons();
    std::lock_guard lock(state.mutex);
    // Menus come and go; the record only serves the last ones.
    if (state.given.size() > 1024) state.given.clear();
    state.given[popup] = icons;
    applier = state.applier;
  }
  if (applier) applier(popup, icons);
}

void SetBrowserIconsApplier(BrowserIconsApplier applier) {
  BrowserIcons& state = Icons();
  std::lock_guard lock(state.mutex);
  state.applier = std::move(applier);
}

std::array<std::string, 4> BrowserIconsOf(const PopupMenu* popup) {
  BrowserIcons& state = Icons();
  std::lock_guard lock(state.mutex);
  auto it = state.given.find(popup);
  return it == state.given.end() ? std::array<std::string, 4>{} : it->second;
}

// ---- module entry points ----

namespace runtime {

std::atomic<ErrorClass*> runtimeErrorObject{nullptr};

ErrorClass* RuntimeErrorObject() { return runtimeErrorObject.load(std::memory_order_acquire); }

namespace {

// The exports stay plain calls: a body with handlers would get a cold part whose symbol the
// assembler cannot name after a quoted label.
[[gnu::noinline]] void Start(ErrorClass* error) noexcept {
  // The error object of the first library that starts the runtime reports the table failures
  // of access objects that were given none.
  ErrorClass* expected = nullptr;
  if (error) runtimeErrorObject.compare_exchange_strong(expected, error);
}

[[gnu::noinline]] void Stop() noexcept {
  runtimeErrorObject.store(nullptr, std::memory_order_release);
  try {
    CloseThreadConnection();
  } catch (...) {
    // Nothing may leave a C export.
  }
}

}  // namespace
}  // namespace runtime

}  // namespace kv

extern "C" void krvrunInit(kv::ErrorClass* error, kv::IniClass* /*ini*/) { kv::runtime::Start(error); }

extern "C" void krvrunKill() { kv::runtime::Stop(); }
