#include "platform/printer/sim/cashiers.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <random>
#include <stdexcept>
#include <string_view>

namespace kv::printer {
namespace {

// A three-digit password has few values; the hash only keeps it out of the state file's text.
constexpr int kIterations = 20000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

using Salt = std::array<unsigned char, kSaltBytes>;
using Hash = std::array<unsigned char, kHashBytes>;

// The library keeps state per thread; the server's job thread lives on, so it is given back
// after each hash.
struct ThreadStateRelease {
  ~ThreadStateRelease() { OPENSSL_thread_stop(); }
};

Hash Derive(uint32_t password, const unsigned char* salt) {
  ThreadStateRelease release;
  const std::string text = std::to_string(password);
  Hash hash{};
  if (PKCS5_PBKDF2_HMAC(text.data(), static_cast<int>(text.size()), salt, static_cast<int>(kSaltBytes), kIterations,
                        EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
    throw std::runtime_error("password hash failed");
  return hash;
}

}  // namespace

void EnsureCashierSchema(Db& db) {
  db.Exec(R"(
    CREATE TABLE IF NOT EXISTS cashier(key TEXT, no INTEGER, name TEXT, salt BLOB, hash BLOB, PRIMARY KEY(key, no));
    CREATE TABLE IF NOT EXISTS programmed(key TEXT, name TEXT, value TEXT, PRIMARY KEY(key, name));
  )");
}

void ProgramCashier(Db& db, const std::string& device, uint32_t number, const std::string& name, uint32_t password) {
  // The system's random source: the salt only has to differ from cashier to cashier.
  std::random_device random;
  Salt salt{};
  for (unsigned char& b : salt) b = static_cast<unsigned char>(random());
  const Hash hash = Derive(password, salt.data());
  Stmt q = db.Prepare("INSERT OR REPLACE INTO cashier(key, no, name, salt, hash) VALUES(?, ?, ?, ?, ?)");
  q.Bind(1, device).Bind(2, int64_t{number}).Bind(3, name);
  q.BindBlob(4, salt.data(), salt.size()).BindBlob(5, hash.data(), hash.size());
  q.Run();
}

std::optional<std::string> CheckCashier(Db& db, const std::string& device, uint32_t number, uint32_t password) {
  Stmt q = db.Prepare("SELECT name, salt, hash FROM cashier WHERE key = ? AND no = ?");
  q.Bind(1, device).Bind(2, int64_t{number});
  if (!q.Step()) return std::nullopt;
  const std::string salt = q.Blob(1), stored = q.Blob(2);
  if (salt.size() != kSaltBytes || stored.size() != kHashBytes) return std::nullopt;
  const Hash hash = Derive(password, reinterpret_cast<const unsigned char*>(salt.data()));
  if (CRYPTO_memcmp(hash.data(), stored.data(), kHashBytes) != 0) return std::nullopt;
  return q.Text(0);
}

void KeepValue(Db& db, const std::string& device, const std::string& name, const std::string& value) {
  Stmt q = db.Prepare("INSERT OR REPLACE INTO programmed(key, name, value) VALUES(?, ?, ?)");
  q.Bind(1, device).Bind(2, name).Bind(3, value);
  q.Run();
}

}  // namespace kv::printer
