#pragma once
// A browse: a list control over a table or view of the host database, read through the host
// runtime on the window's thread. It keeps a filter, a key range and an order (replaceable at
// run time), an incremental locator, the marks of the host (table zaznaczone) shown in a mark
// column, and runs the insert, change, delete and view buttons through a form window and the
// host's request and response words.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/toolkit_list.h"

namespace kv {
class RowReader;
}

namespace kv::tk {

class KV_EXPORT Browse {
 public:
  // Rows of "table alias" (a view works as well), identified by the numeric key column.
  Browse(std::string table, std::string alias, std::string keyColumn);
  ~Browse();
  Browse(const Browse&) = delete;
  Browse& operator=(const Browse&) = delete;

  // An SQL expression read into a queue field ("a.NAZWA" into "NAZWA"). The key column is the
  // queue's first field, under its own name.
  void AddColumn(std::string expression, std::string field, bool numeric = false);
  // A field of the queue that the row-loaded hook fills.
  void AddField(std::string field, bool numeric = false);
  Queue& Rows() { return rows_; }
  const std::string& KeyField() const { return keyColumn_; }

  // Selection conditions, as SQL text built by the caller with the runtime's literal helper.
  void SetFilter(std::string condition);
  const std::string& Filter() const { return filter_; }
  // A key range: rows whose column equals the value, or lies between two values.
  void SetRange(std::string column, double value);
  void SetRange(std::string column, std::string_view value);
  void SetRange(std::string column, double low, double high);
  void ClearRange();
  // "a.NAZWA, a.ID_ECR"; the locator then searches the given queue field.
  void SetOrder(std::string order, std::string locatorField = {});
  const std::string& Order() const { return order_; }

  // The list control that shows the rows; the window creates it over Rows(). The browse lives
  // while the window runs.
  void Attach(Window& w, int list);
  int List() const { return list_; }

  // Called for each row as it is loaded (texts, icons), and once after every refill. Rows are
  // read on demand: a refill reads the first page, and the rest as the list shows them or the
  // window asks for them, so a total over every row is Sum's, not the hook's.
  void OnRowLoaded(std::function<void(Queue& rows, int row)> hook);
  void OnRefreshed(std::function<void()> hook);

  // Reads the rows again; the selected row stays selected (by its key) when it is still there.
  // A failure of the database is shown with its text; false then.
  bool Refresh();
  // The sum of an SQL expression over every row of the filter and range, read or not.
  Decimal Sum(std::string_view expression);
  std::string SelectedKey() const;
  bool SelectKey(std::string_view key);
  const std::string& Error() const { return error_; }

  // Incremental locator: typed text selects the first row (in the current order) whose locator
  // field starts with it, else the first that sorts after it.
  void LocatorKey(int key);
  void Locate(std::string_view text);
  const std::string& LocatorText() const { return locator_; }
  void ClearLocator() { locator_.clear(); }

  // The mark column: the icon field gets markedIcon or unmarkedIcon. With a usage code every
  // change goes to the host's marks of the current user.
  void SetMarks(std::string iconField, int unmarkedIcon, int markedIcon, int usage = 0);
  void LoadMarks();  // the current user's marks of the usage
  bool IsMarked(std::string_view key) const;
  void SetMark(std::string_view key, bool on);
  void ToggleMark(std::string_view key);
  void MarkAll();    // every listed row; with the hourglass
  void UnmarkAll();  // every mark of the usage, listed or not
  void InvertMarks();
  const std::set<std::string>& Marks() const { return marks_; }

  // Buttons that run the form: their presses (and Ins, Del) are handled by TakeEvent.
  void SetButtons(int insert, int change, int remove, int view = 0);
  // The form window of one row: it reads the request word (insert 1, change 2, delete 3, view
  // 6) and sets the response word (1 completed).
  void SetForm(std::function<void()> form);
  // Before the form opens (the window loads the selected row into its record buffer).
  void OnBeforeForm(std::function<void(int request)> hook);
  // Delete through the form (it confirms) instead of the browse's confirmation and delete.
  void SetDeleteThroughForm(bool on) { deleteThroughForm_ = on; }
  bool Insert();
  bool Change();
  bool Delete();
  bool View();
  // True when the event was one of the browse's buttons and has been handled.
  bool TakeEvent(Window& w);

 private:
  std::string Where() const;
  std::string Statement() const;
  bool NextRow(std::vector<std::string>& values);
  void RowRead(int row);
  bool RunForm(int request);
  void ShowMark(int row);
  int RowOf(std::string_view key) const;

  std::string table_, alias_, keyColumn_;
  std::vector<std::string> expressions_;
  Queue rows_;
  std::string filter_, range_, order_, locatorField_;
  Window* window_ = nullptr;
  int list_ = 0;
  std::function<void(Queue&, int)> rowLoaded_;
  std::function<void()> refreshed_;
  std::unique_ptr<RowReader> cursor_;  // the rows of the last refill not read yet
  std::string error_;
  std::string locator_;
  std::string markField_;
  int unmarkedIcon_ = 0, markedIcon_ = 0, usage_ = 0;
  std::set<std::string> marks_;
  int insert_ = 0, change_ = 0, remove_ = 0, view_ = 0;
  std::function<void()> form_;
  std::function<void(int)> beforeForm_;
  bool deleteThroughForm_ = false;
};

}  // namespace kv::tk
