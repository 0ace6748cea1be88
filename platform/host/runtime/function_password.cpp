// Function passwords: kept as salted PBKDF2-HMAC-SHA256 hashes, checked in constant time.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <exception>
#include <mutex>
#include <vector>

#include "common/krvrun.h"
#include "common/text.h"
#include "platform/host/runtime/text_util.h"
#include "platform/host/runtime/thread_connection.h"
#include "platform/host/runtime/thread_state.h"

namespace kv {
namespace {

// Guards functions with optional passwords. SetFunctionPassword derives a hash from a fresh salt
// and writes both as hex with the iteration count; HASLOFUNKCJI reads that row through
// FindPassword, gets the password from the installed asker and derives again with the row's own
// salt and count. Because the count is kept per row, changing this constant affects just the
// passwords set later. Exceptions derived from std::exception end as 0 or false in both.
constexpr int kIterations = 600000;
constexpr std::size_t kSaltBytes = 16;
// FindPassword reports a stored hash of another length as Broken, so changing this size locks the
// functions whose passwords are already stored.
constexpr std::size_t kHashBytes = 32;

struct Asker {
  std::mutex mutex;
  FunctionPasswordAsker ask;
};

Asker& PasswordAsker() {
  static Asker asker;
  return asker;
}

std::string ToHex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte: 7f gives 7 * 16 + 15 = 127. After a failure bytes may hold old or
// partly decoded data, so callers must not use it.
bool FromHex(std::string_view hex, std::vector<unsigned char>& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]);
    int lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

bool Derive(std::string_view password, const std::vector<unsigned char>& salt, int iterations,
            std::vector<unsigned char>& hash) {
  hash.assign(kHashBytes, 0);
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(hash.size()), hash.data()) == 1;
}

// The stored password of a function; nullopt when none is set.
struct StoredPassword {
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
  int iterations = 0;
};

enum class Lookup { None, Set, Broken };

Lookup FindPassword(std::string_view function, StoredPassword& stored) {
  std::optional<std::vector<std::string>> row = runtime::QueryRow(
      "select SOL, SKROT, ITERACJE from HASLO_FUNKCJI where NAZWA_FUNKCJI = " + SqlText(function));
  if (!row || row->size() < 3 || Trim((*row)[1]).empty()) return Lookup::None;
  stored.iterations = static_cast<int>(runtime::ParseLong((*row)[2]));
  if (!FromHex(Trim((*row)[0]), stored.salt) || !FromHex(Trim((*row)[1]), stored.hash) ||
      stored.iterations < 1 || stored.hash.size() != kHashBytes) {
    return Lookup::Broken;  // a damaged row locks the function rather than opening it
  }
  return Lookup::Set;
}

}  // namespace

void SetFunctionPasswordAsker(FunctionPasswordAsker asker) {
  Asker& state = PasswordAsker();
  std::lock_guard lock(state.mutex);
  state.ask = std::move(asker);
}

int32_t HASLOFUNKCJI(std::string_view function) {
  try {
    StoredPassword stored;
    switch (FindPassword(function, stored)) {
      case Lookup::None: return 1;
      case Lookup::Broken: return 0;
      case Lookup::Set: break;
    }
    FunctionPasswordAsker ask;
    {
      Asker& state = PasswordAsker();
      std::lock_guard lock(state.mutex);
      // The callback is copied out so that it runs without the mutex. Held across ask, the lock
      // would block SetFunctionPasswordAsker until the answer came, and would deadlock if the
      // callback called it.
      ask = state.ask;
    }
    if (!ask) return 0;
    std::optional<std::string> given = ask(function);
    if (!given) return 0;
    std::vector<unsigned char> hash;
    // Derive sizes hash to kHashBytes and FindPassword has checked the length of the stored one,
    // so the comparison reads 32 valid bytes on both sides.
    bool ok = Derive(*given, stored.salt, stored.iterations, hash) &&
              CRYPTO_memcmp(hash.data(), stored.hash.data(), kHashBytes) == 0;
    OPENSSL_cleanse(given->data(), given->size());
    return ok ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

bool SetFunctionPassword(std::string_view function, std::string_view password) {
  try {
    const std::string name = SqlText(function);
    // An empty password removes the row, after which FindPassword returns None and HASLOFUNKCJI
    // returns 1 without asking.
    if (password.empty()) {
      return runtime::ExecuteQuiet("delete from HASLO_FUNKCJI where NAZWA_FUNKCJI = " + name);
    }
    std::vector<unsigned char> salt(kSaltBytes);
    // A new salt each time gives equal passwords different hashes. If no random bytes can be had,
    // the stored password stays as it was.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return false;
    std::vector<unsigned char> hash;
    if (!Derive(password, salt, kIterations, hash)) return false;
    const std::string saltHex = SqlText(ToHex(salt));
    const std::string hashHex = SqlText(ToHex(hash));
    const std::string iterations = SqlLiteral(int64_t{kIterations});
    // Change in place first, so the function is never left without its password.
    sql::Connection* db = ThreadConnection();
    if (!db) return false;
    if (!runtime::ExecuteQuiet("update HASLO_FUNKCJI set SOL = " + saltHex + ", SKROT = " + hashHex +
                               ", ITERACJE = " + iterations + " where NAZWA_FUNKCJI = " + name)) {
      return false;
    }
    // The count belongs to the update just run, so no other statement may come between. Zero means
    // the function had no row yet, and one is inserted.
    if (db->ChangedRows() > 0) return true;
    return runtime::ExecuteQuiet("insert into HASLO_FUNKCJI (NAZWA_FUNKCJI, SOL, SKROT, ITERACJE) values (" +
                                 name + ", " + saltHex + ", " + hashHex + ", " + iterations + ")");
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kv
