/*
 * Gives 32-bit numbers to pointers so that they can be looked up later, through one process-wide
 * table under a mutex; the table does not own the objects.
 */
#include "common/handles.h"

#include <mutex>
#include <unordered_map>

namespace kv {
namespace {

struct Table {
  std::mutex lock;
  std::unordered_map<Handle32, void*> objects;
  Handle32 next = 1;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

Handle32 RegisterHandle(void* object) {
  if (object == nullptr) return 0;
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  Handle32 h;
  do {
    // After the counter wraps, 0 and numbers still in use are skipped, so 0 stays free for "no
    // object".
    h = t.next++;
    if (t.next == 0) t.next = 1;
  } while (h == 0 || t.objects.count(h) != 0);
  t.objects.emplace(h, object);
  return h;
}

void* ResolveHandle(Handle32 handle) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

void ReleaseHandle(Handle32 handle) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  t.objects.erase(handle);
}

}  // namespace kv
