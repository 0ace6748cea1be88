#pragma once
// What the system needs of the host's data library: its error and settings objects, the
// fuzzy matcher, the host globals and the request words of its window framework.
// The table access objects and the result files are declared in common/temra_files.h.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/export.h"

namespace kv {

// Binds an error object to one thread; every host thread has its own.
class KV_EXPORT ErrorStatusClass {
 public:
  ErrorStatusClass();
  ~ErrorStatusClass();
  ErrorStatusClass(const ErrorStatusClass&) = delete;
  ErrorStatusClass& operator=(const ErrorStatusClass&) = delete;

 private:
  friend class ErrorClass;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The host's error object: knows the procedure that runs (for its reports) and reports
// failures of the table access objects it was handed to.
class KV_EXPORT ErrorClass {
 public:
  ErrorClass();
  virtual ~ErrorClass();
  ErrorClass(const ErrorClass&) = delete;
  ErrorClass& operator=(const ErrorClass&) = delete;

  void Init();
  void Kill();
  // The procedure that runs on the calling thread; empty clears it.
  void SetProcedureName(std::string_view name);
  std::string ProcedureName() const;
  void AddErrorStatus(ErrorStatusClass& status);
  // Reports a failure of a table access object: shown as a warning with the runtime's text.
  virtual void ReportFileError(std::string_view table, std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The host's settings (INI) object over one file.
class KV_EXPORT IniClass {
 public:
  IniClass();
  ~IniClass();
  IniClass(const IniClass&) = delete;
  IniClass& operator=(const IniClass&) = delete;

  // Reads the file (a missing file is an empty one); every Update writes it back at once.
  void Init(std::string_view path);
  void Kill();
  std::string Path() const;
  std::string Fetch(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
  void Update(std::string_view section, std::string_view key, std::string_view value);
  // Window positions under the procedure name; false when none was stored yet.
  bool FetchPosition(std::string_view procedure, int& x, int& y, int& w, int& h) const;
  void StorePosition(std::string_view procedure, int x, int y, int w, int h);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The host's fuzzy matcher: options are numbered as the host numbers them (1: ignore case,
// 2: match whole words only).
class KV_EXPORT FuzzyClass {
 public:
  FuzzyClass();
  ~FuzzyClass();
  void Init();
  void Kill();
  void SetOption(int option, int value);
  int Option(int option) const;
  // 0..100: how well the text matches the query.
  int Match(std::string_view query, std::string_view text) const;

 private:
  int options_[8] = {};
};

// The host's globals, set by the host before it loads the libraries; read-only to the system.
struct HostGlobals {
  int32_t ID_FIRMY = 0;        // GLO:ID_FIRMY, current company
  int32_t ID_MAGAZYNU = 0;     // GLO:ID_MAGAZYNU, current warehouse
  int32_t ID_UZYTKOWNIKA = 0;  // GLO:ID_UZYTKOWNIKA, current user
  int32_t ID_KASY = 0;         // GLO:ID_KASY, current cash desk
  std::string PATH_INI;        // GLO:PATH_INI, settings file
  std::string LOCALPATH;       // GLO:LOCALPATH, local folder with the help file
  int32_t TOOLTIPTYPE = 0;     // GLO:TOOLTIPTYPE, tooltip style
};
KV_EXPORT const HostGlobals& Glo();
KV_EXPORT void SetHostGlobals(const HostGlobals& globals);  // the host only

// Request and response words of the host's window framework, per thread.
inline constexpr int kInsertRecord = 1;
inline constexpr int kChangeRecord = 2;
inline constexpr int kDeleteRecord = 3;
inline constexpr int kViewRecord = 6;
inline constexpr int kRequestCompleted = 1;
inline constexpr int kRequestCancelled = 2;

KV_EXPORT int& GlobalRequest();
KV_EXPORT int& GlobalResponse();
KV_EXPORT int& VCRRequest();

// The host's tooltip object (one per process, `XTOOLTIP()`): windows register while they are
// open. It keeps what it was given; the window toolkit shows the tooltips.
class KV_EXPORT XTooltipClass {
 public:
  XTooltipClass();
  ~XTooltipClass();
  XTooltipClass(const XTooltipClass&) = delete;
  XTooltipClass& operator=(const XTooltipClass&) = delete;

  void Init(int32_t style, std::string_view title, int32_t flag);
  void Kill();
  void Register(int32_t window);
  void Unregister(int32_t window);

  bool IsActive() const;
  int32_t Style() const;
  std::string Title() const;
  int32_t Flag() const;
  bool IsRegistered(int32_t window) const;
  int RegisteredCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
KV_EXPORT XTooltipClass& XTOOLTIP();

// The help object of a window: the help file and the topic shown. No viewer runs here; the
// topic is kept (and every topic set, for checks).
class KV_EXPORT tagHTMLHelp {
 public:
  void Init(std::string_view file);
  void SetTopic(std::string_view topic);
  void Kill();

  bool IsOpen() const { return open_; }
  const std::string& File() const { return file_; }
  const std::string& Topic() const { return topic_; }
  const std::vector<std::string>& TopicsShown() const { return topics_; }

 private:
  bool open_ = false;
  std::string file_;
  std::string topic_;
  std::vector<std::string> topics_;
};

// The error object TEMRA:INIT received (null before, and after TEMRA:KILL).
KV_EXPORT ErrorClass* TemraErrorObject();

}  // namespace kv

// Module start and end of the data library, exported under these exact names.
extern "C" {
KV_EXPORT void temraInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"TEMRA:INIT\"");
KV_EXPORT void temraKill() __asm__("\"TEMRA:KILL\"");
}
