#pragma once
// SortHeaderClass: the column headings of a list as sort buttons. A click sorts by the column,
// a second click reverses it, Ctrl+click adds the column to a multi-column order, Shift+click
// goes back to the list's default order. The order shows in the headings ("Kwota[-]",
// "Kwota[+2]"), may be kept in a settings file, and is applied by the owner's SetSortOrder
// (to its view) or, without a view, to the queue as well.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolkit_list.h"

namespace kv {

// The view behind a list: the fields it selects (queue field names) and whether its main table
// is an SQL table (the database then decides the case of text orders).
struct SortView {
  std::vector<std::string> fields;
  bool sqlTable = true;
};

// A key whose components complete every order.
struct SortKeyComponent {
  std::string name;
  bool descending = false;
};
using SortKey = std::vector<SortKeyComponent>;

// The prefix of a stored order's entry; the list control's number follows.
inline constexpr const char* kSortHeaderEntry = "SortHeader_";

class SortHeaderClass {
 public:
  struct HeaderEntry {
    std::string LISTHEADERTEXT;  // the heading as designed
    int32_t FIELDNO = 0;         // the queue field the column shows; 0 none
  };
  struct SortEntry {
    int32_t LISTSORTCOLUMN = 0;
    int32_t PREVLISTSORTCOLUMN = 0;  // the same column, negative when descending
  };

  SortHeaderClass() = default;
  virtual ~SortHeaderClass() = default;
  SortHeaderClass(const SortHeaderClass&) = delete;
  SortHeaderClass& operator=(const SortHeaderClass&) = delete;

  // Only while REGIONCONTROL is 0. With flag and settingsFlag 0 and both names given, the names
  // are kept and the stored order restored.
  void Init(tk::Window& w, tk::Queue& queue, int32_t listControl, uint8_t flag, const SortKey* key,
            const SortView* view, uint8_t settingsFlag, std::string iniFileName, std::string procedureName);
  void Kill();
  // Shift+ and Ctrl+ left clicks reach the window as alerts; the owner calls this from its own
  // alert set-up.
  void SetAlerts();
  // 0: not the class's event; 1 or 2: handled (2: a data row was selected).
  uint8_t TakeEvents();

  void SetStorageSettings(std::string iniFileName, std::string procedureName);
  void RestoreSettings();
  void SaveSettings();
  void ApplySort();
  void ResetSort();
  void ClearSort();

  virtual std::string ColumnSortExpression(char direction, std::string_view field, std::string_view picture);
  virtual void SetSortOrder(const std::string& order) = 0;
  virtual uint8_t IsFieldInView(std::string_view field);

  tk::Queue* LISTQUEUE = nullptr;
  std::vector<HeaderEntry> QUEUELISTHEADER;
  std::vector<SortEntry> QUEUELISTSORT;
  int32_t LISTCONTROL = 0;
  int32_t REGIONCONTROL = 0;
  std::string INIFILENAME;
  std::string PROCEDURENAME;
  int16_t SORTORDER = 0;
  int16_t PREVSORTORDER = 0;
  uint8_t MOUSEREGIONSTATUS = 0;
  uint8_t FORCECHANGESIGNORDER = 0;
  uint8_t FORCEFINDRECORD = 0;
  int32_t LASTKEYCODE = 0;
  std::string FIRSTSORTFIELD;
  const SortView* VIEW = nullptr;
  const SortKey* PK = nullptr;
  uint8_t DISABLENONVIEWCOLUMNS = 0;
  uint8_t NOCASE = 0;
  uint8_t USEPICTUREFORCASE = 0;

  // The look of the pressed heading: "sunken" while pressed inside it, "raised" outside.
  std::string RegionLook() const;

 private:
  bool StartPress(int x, int y);
  void ReleasePress(int x, int y);
  void MovePress(int x, int y);
  void ApplyClick(int column);
  void RestoreHeadings();
  std::string FieldName(int column) const;
  std::string Picture(int column) const;
  bool HasField(int column) const;
  int SortPosition(int column) const;
  void RememberFirstSortField();
  void FindRecord();
  void StoreEntry(const std::string& value);
  std::string FetchEntry() const;
  tk::Rect CellRect(int column) const;  // relative to the list

  tk::Window* window_ = nullptr;
  tk::Rect pressed_{};  // the pressed heading cell, relative to the list
  int pressedColumn_ = 0;
};

}  // namespace kv
