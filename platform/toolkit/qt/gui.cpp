// The GUI thread's side: a widget per control of each open window, set from the copies the
// notices carry; what the user does goes back to the window as input, never into the widgets
// first (an entry shows what the model holds, so a rejected value or a veto shows as it is).
#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/toolkit/qt/gui.h"

namespace kv::tk::qt {
namespace {

// The length is passed along, so a zero byte inside the string does not end it; the bytes are read
// as UTF-8.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Captions mark their accelerator with "&" as Qt does; "&&" is a plain "&" in both.
QString Caption(const std::string& s) { return Q(s); }

// The lowest byte is red and the third one is blue: 0xFF8000 gives red 0, green 128, blue 255.
QColor ColorOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Adding a half before the cut rounds to the nearest whole number for values from zero up. 7 units
// across are 12.6, so 13 pixels, and 13 / 1.8 = 7.2 gives 7 again: a unit is larger than a pixel,
// so units survive the way to pixels and back.
int Px(int units, double scale) { return static_cast<int>(units * scale + 0.5); }
int Units(int px, double scale) { return static_cast<int>(px / scale + 0.5); }

// Position and size are rounded separately, so a right edge can differ by a pixel from the rounded
// sum: x 3 and w 3 give 5 + 5 = 10, while 6 units alone give 11.
QRect Pixels(const Rect& r) { return QRect(Px(r.x, kUnitX), Px(r.y, kUnitY), Px(r.w, kUnitX), Px(r.h, kUnitY)); }

// A button other than right or middle counts as left, and only the left one has a double-click
// code. The modifiers are or-ed on top, so callers can mask them out again.
int MouseCode(Qt::MouseButton button, Qt::KeyboardModifiers mods, bool dbl) {
  int code = button == Qt::RightButton ? kMouseRight : button == Qt::MiddleButton ? kMouseCenter : kMouseLeft;
  if (dbl && button == Qt::LeftButton) code = kMouseLeft2;
  if (mods & Qt::ShiftModifier) code |= kShift;
  if (mods & Qt::ControlModifier) code |= kCtrl;
  return code;
}

// An unknown name gives a null icon, which Update takes as the sign to try the name as a file.
QIcon StandardIcon(const std::string& name) {
  QStyle* style = QApplication::style();
  if (name == "information" || name == "asterisk") return style->standardIcon(QStyle::SP_MessageBoxInformation);
  if (name == "exclamation") return style->standardIcon(QStyle::SP_MessageBoxWarning);
  if (name == "question") return style->standardIcon(QStyle::SP_MessageBoxQuestion);
  if (name == "hand") return style->standardIcon(QStyle::SP_MessageBoxCritical);
  return {};
}

// A list's icons: the icon files named by the window when they are there, else a drawn box
// for the mark column's "on" and "off".
QIcon ListIcon(const std::string& name) {
  // The sizes are asked too, because an icon made from a file name can be non-null although no
  // image can be loaded from it.
  QIcon file(Q(name));
  if (!file.isNull() && !file.availableSizes().isEmpty()) return file;
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.drawRect(1, 1, 9, 9);
  // Both tests are needed: "button-off" also contains "on", and the test for "off" keeps its box
  // empty.
  if (name.find("on") != std::string::npos && name.find("off") == std::string::npos) {
    p.drawLine(3, 6, 5, 8);
    p.drawLine(5, 8, 9, 3);
  }
  return QIcon(pm);
}

// ---------------------------------------------------------------------------------------------
// A list's rows as the GUI holds them: the cells copied so far; a row not held is asked for.

class ListModel : public QAbstractTableModel {
 public:
  ListModel(int32_t handle, int ctl) : handle_(handle), ctl_(ctl) {}

  // Takes a copy in one of two ways. A new revision, row total or column count throws away the
  // rows held and starts again; otherwise the rows that came are added to those held. Headings,
  // alignments and icons are taken over only in the first case, so a change to them has to come
  // with a new revision.
  void Set(const ListCopy& copy) {
    bool reset = copy.revision != revision_ || copy.total != total_ || copy.columns.size() != columns_.size();
    if (reset) {
      beginResetModel();
      revision_ = copy.revision;
      total_ = copy.total;
      columns_ = copy.columns;
      icons_.clear();
      for (const auto& name : copy.icons) icons_.push_back(ListIcon(name));
      rows_ = copy.rows;
      asked_ = {};
      endResetModel();
      return;
    }
    for (const auto& [row, cells] : copy.rows) rows_[row] = cells;
    // Rows are numbered from 1 and model indexes from 0, hence the -1. The map is sorted, so its
    // first and last keys span all rows that came, and the view repaints that span.
    if (!copy.rows.empty())
      emit dataChanged(index(copy.rows.begin()->first - 1, 0),
                       index(copy.rows.rbegin()->first - 1, static_cast<int>(columns_.size()) - 1));
  }

  // The total counts rows not held as well, so the view can scroll over the whole list and asks
  // for rows as they come into sight. A valid parent has no rows because the table is flat.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : total_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
  }

  // A missing row shows as blank and is requested through Ask, for the display role only, since a
  // view queries several roles per cell. A held row must have a cell for each column, as the
  // column indexes it directly.
  QVariant data(const QModelIndex& index, int role) const override {
    const int row = index.row() + 1;
    auto it = rows_.find(row);
    if (it == rows_.end()) {
      if (role == Qt::DisplayRole) Ask(row);
      return {};
    }
    const auto& cell = it->second[static_cast<size_t>(index.column())];
    const ListColumn& col = columns_[static_cast<size_t>(index.column())];
    switch (role) {
      case Qt::DisplayRole: return Q(cell.text);
      case Qt::DecorationRole:
        // Icon numbers start at 1; 0 or a number past the list shows no icon.
        if (cell.icon >= 1 && cell.icon <= static_cast<int>(icons_.size())) return icons_[static_cast<size_t>(cell.icon - 1)];
        return {};
      case Qt::TextAlignmentRole:
        return static_cast<int>((col.align == Align::Right ? Qt::AlignRight : col.align == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignVCenter);
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    const ListColumn& col = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return Q(col.heading);
    if (role == Qt::FontRole && col.headingBold) {
      QFont f;
      f.setBold(true);
      return f;
    }
    return {};
  }

  const std::vector<ListColumn>& Columns() const { return columns_; }
  bool Holds(int row) const { return rows_.count(row) > 0; }

 private:
  // Rows the view paints and the GUI has not got: one request for them all, after this paint.
  void Ask(int row) const {
    // A range whose last row is below its first counts as empty.
    bool first = asked_.last < asked_.first;
    if (!first && row >= asked_.first && row <= asked_.last) return;
    if (!first && !pending_) return;
    // The range grows to take in each missing row until the timer fires. From an empty range,
    // painting rows 30, 31 and 32 leaves 30 to 32, and the one request then goes out for rows 10
    // to 52.
    asked_.first = first ? row : std::min(asked_.first, row);
    asked_.last = first ? row : std::max(asked_.last, row);
    if (pending_) return;
    pending_ = true;
    // A zero timer fires once control is back in the event loop, so data() never posts in the
    // middle of a paint. With the model as its context the call is dropped if the model is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
      pending_ = false;
      Input in;
      in.kind = Input::Kind::Rows;
      in.ctl = ctl_;
      // Twenty rows more on each side spare a request for each short scroll. The lower end stops
      // at row 1; the upper end may run past the total.
      in.rows = {std::max(1, asked_.first - 20), asked_.last + 20};
      asked_ = {};
      PostInput(handle_, std::move(in));
    });
  }

  int32_t handle_;
  int ctl_;
  // Starts at the highest value so that the first copy, with an ordinary revision, takes the reset
  // path.
  uint64_t revision_ = ~uint64_t{0};
  int total_ = 0;
  std::vector<ListColumn> columns_;
  std::vector<QIcon> icons_;
  std::map<int, std::vector<ListCopy::Cell>> rows_;
  // Mutable, as is the flag below, because data() is const and still has to note which rows it
  // missed.
  mutable RowRange asked_{};
  mutable bool pending_ = false;
};

// ---------------------------------------------------------------------------------------------
// One window.

class WindowView;

// Keys, clicks and the close box of a window's widgets, posted to the window.
class InputFilter : public QObject {
 public:
  explicit InputFilter(WindowView& view) : view_(view) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Key(QKeyEvent* e);
  WindowView& view_;
  // True from a press of Alt until another key, apart from Shift, Ctrl and AltGr, or a mouse
  // button is pressed. If it still holds when Alt is released, that counts as a key of its own.
  bool altAlone_ = false;
};

// The control widgets are direct children of the window, whatever group or sheet they belong to;
// that relation is only in the parent number of their copies. Qt deletes them with the window, and
// the maps below just point to them.
class WindowView : public QWidget {
 public:
  explicit WindowView(const Notice& open)
      : QWidget(nullptr, Qt::Dialog), handle_(open.window.handle), filter_(*this) {
    // The Gui owns the window through a unique_ptr, so Qt must not delete it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    setObjectName(Q(open.window.procedure));
    installEventFilter(&filter_);
    // All controls are created before the first is updated, because updating a sheet looks up the
    // index of its current tab, and that is known only once the tab has been added.
    for (const auto& c : open.controls) Create(c);
    for (const auto& c : open.controls) Update(c);
    UpdateWindow(open.window, true);
  }

  int32_t Handle() const { return handle_; }

  // Tabs are part of their sheet's bar and have no widget, so a tab's number gives null here.
  QWidget* Control(int ctl) const {
    auto it = widgets_.find(ctl);
    return it == widgets_.end() ? nullptr : it->second;
  }

  // The control a widget (or a widget inside it) shows; 0 for the window itself.
  int ControlOf(QObject* o) const {
    for (; o && o != this; o = o->parent())
      for (const auto& [ctl, w] : widgets_)
        if (w == o) return ctl;
    return 0;
  }

  // Turns a point in the bar into the number of the tab control there. Beside the tabs Qt reports
  // index -1, which matches no entry and ends in 0.
  int TabAt(int sheet, const QPoint& pos) const {
    auto it = tabBars_.find(sheet);
    if (it == tabBars_.end()) return 0;
    int index = it->second->tabAt(pos);
    for (const auto& [tab, at] : tabIndex_)
      if (at.first == sheet && at.second == index) return tab;
    return 0;
  }

  int SheetOf(QObject* o) const {
    for (const auto& [sheet, bar] : tabBars_)
      if (bar == o) return sheet;
    return 0;
  }

  // Controls that are not in the notice keep what they show. The window comes last because the
  // visibility of tabs depends on the current tab, which the control updates set.
  void Apply(const Notice& n) {
    for (const auto& c : n.controls) Update(c);
    UpdateWindow(n.window, false);
  }

  // The user moved the window: the model keeps the position (the window base stores it).
  void Moved() {
    // Place is moving the window itself; reporting that would send the model's own position back
    // as the user's.
    if (placing_) return;
    Rect r{Units(x(), kUnitX), Units(y(), kUnitY), rect_.w, rect_.h};
    // Pixels are finer than units, so a small move may change nothing: a y of 99 and one of 100
    // pixels are both 50 units, and no input is posted.
    if (r == rect_) return;
    rect_ = r;
    Input in;
    in.kind = Input::Kind::Moved;
    in.rect = r;
    PostInput(handle_, std::move(in));
  }

 protected:
  // Drawings go on the window's own surface, so the control widgets lie over them.
  void paintEvent(QPaintEvent*) override {
    if (drawings_.empty()) return;
    QPainter p(this);
    for (const auto& d : drawings_) {
      QRect r = Pixels(d.rect);
      if (d.kind == Window::Drawing::Kind::Box) {
        p.setPen(ColorOf(d.border));
        p.setBrush(ColorOf(d.color));
        // The outline is drawn one pixel beyond the rectangle's width and height; taking one off
        // each keeps it inside, so a box of 10 pixels covers 10 and not 11.
        p.drawRect(r.adjusted(0, 0, -1, -1));
      } else {
        p.setPen(ColorOf(d.color));
        // Qt places text by its baseline, so the ascent is added to put the top of the text at the
        // rectangle's top.
        p.drawText(r.topLeft() + QPoint(0, fontMetrics().ascent()), Q(d.text));
      }
    }
  }

 private:
  // Chooses the widget by the control's type and enters it in the maps; texts, values and fonts
  // come with Update. An unknown type still gets a plain widget, so that it can be placed, hidden
  // and clicked.
  void Create(const ControlCopy& c) {
    QWidget* w = nullptr;
    switch (c.type) {
      case kCtlString: case kCtlPrompt: w = new QLabel(this); break;
      case kCtlImage: w = new QLabel(this); break;
      case kCtlRegion: w = new QWidget(this); break;
      case kCtlLine: {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::HLine);
        w = f;
        break;
      }
      case kCtlPanel: {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::Box);
        w = f;
        break;
      }
      case kCtlGroup: case kCtlOption: w = new QGroupBox(this); break;
      case kCtlEntry: case kCtlSpin: w = new QLineEdit(this); break;
      case kCtlButton: w = new QPushButton(this); break;
      case kCtlCheck: w = new QCheckBox(this); break;
      case kCtlRadio: {
        auto* r = new QRadioButton(this);
        r->setAutoExclusive(false);  // the radio group's value says which one is on
        w = r;
        break;
      }
      case kCtlText: case kCtlListBox40: w = new QPlainTextEdit(this); break;
      case kCtlProgress: w = new QProgressBar(this); break;
      case kCtlSheet: {
        auto* bar = new QTabBar(this);
        bar->setExpanding(false);
        tabBars_[c.number] = bar;
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        // The frame is a sibling of the controls on the sheet, so it has to go to the back or it
        // could cover them.
        frame->lower();
        sheetFrames_[c.number] = frame;
        w = bar;
        break;
      }
      case kCtlTab: {
        // The sheet has to come before its tabs in the notice; a tab whose bar does not exist yet
        // is left out.
        auto it = tabBars_.find(c.parent);
        if (it != tabBars_.end()) tabIndex_[c.number] = {c.parent, it->second->addTab(Caption(c.text))};
        return;
      }
      case kCtlList: {
        auto* table = new QTableView(this);
        auto* model = new ListModel(handle_, c.number);
        // Owned by the table, so the two are deleted together.
        model->setParent(table);
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        // Eight units are 16 pixels, and with 4 to spare a row is 20 pixels high.
        table->verticalHeader()->setDefaultSectionSize(Px(8, kUnitY) + 4);
        table->horizontalHeader()->setHighlightSections(false);
        // Mouse events of a scrolling view arrive at its viewport, so a filter on the table alone
        // would miss clicks on cells.
        table->viewport()->installEventFilter(&filter_);
        table->horizontalHeader()->viewport()->installEventFilter(&filter_);
        models_[c.number] = model;
        w = table;
        break;
      }
      case kCtlCombo: case kCtlDropList: case kCtlDropCombo: {
        auto* combo = new QComboBox(this);
        int ctl = c.number;
        // This signal comes from a choice by the user, not from setCurrentIndex. The box already
        // shows the new item by then; a later Update sets it from the model's text again.
        connect(combo, &QComboBox::activated, combo, [this, ctl](int index) {
          if (syncing_) return;
          Input in;
          in.step.kind = Step::Kind::Choose;
          in.step.target = std::to_string(ctl);
          in.step.number = index + 1;
          PostInput(handle_, std::move(in));
        });
        w = combo;
        break;
      }
      default: w = new QWidget(this); break;
    }
    w->setObjectName(Q(c.name.empty() ? std::to_string(c.number) : c.name));
    w->installEventFilter(&filter_);
    w->setGeometry(Pixels(c.rect));
    widgets_[c.number] = w;
  }

  void SetFont(QWidget* w, const ControlCopy& c) {
    QFont f = QApplication::font();
    if (!c.fontFace.empty()) f.setFamily(Q(c.fontFace));
    if (c.fixedPitch) f.setStyleHint(QFont::Monospace);
    if (c.fontSize > 0) f.setPointSize(c.fontSize);
    // The low twelve bits are compared as a number, so any value from kFontBold up is bold; italic
    // is a flag tested by itself.
    f.setBold((c.fontStyle & 0xFFF) >= kFontBold);
    f.setItalic((c.fontStyle & kFontItalic) != 0);
    w->setFont(f);
    QPalette pal = w->palette();
    if (c.fontColor != kColorNone) {
      // Labels draw with WindowText and edit fields with Text, so both are set; Window and Base
      // below are the same pair for the background.
      pal.setColor(QPalette::WindowText, ColorOf(c.fontColor));
      pal.setColor(QPalette::Text, ColorOf(c.fontColor));
    }
    if (c.background != kColorNone) {
      pal.setColor(QPalette::Window, ColorOf(c.background));
      pal.setColor(QPalette::Base, ColorOf(c.background));
      w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
  }

  void Update(const ControlCopy& c) {
    // Stored before anything is shown, because radio buttons are set by comparing their copy with
    // that of their option group.
    copies_[c.number] = c;
    if (c.type == kCtlTab) {
      auto it = tabIndex_.find(c.number);
      if (it != tabIndex_.end()) tabBars_[it->second.first]->setTabText(it->second.second, Caption(c.text));
      return;
    }
    QWidget* w = Control(c.number);
    if (!w) return;
    // Keeps the combo box handler from posting a choice while the model's values are put in. It is
    // set after the early returns, so each path from here reaches the line that clears it.
    syncing_ = true;
    w->setGeometry(Pixels(c.rect));
    if (!c.tooltip.empty()) w->setToolTip(Q(c.tooltip));
    SetFont(w, c);
    // The widget's class picks the branch. Lines, panels and regions match none and get only the
    // place, tooltip, font and colors set above.
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (c.type == kCtlImage) {
        QIcon icon = StandardIcon(c.icon);
        if (icon.isNull()) icon = QIcon(Q(c.icon));
        // The icon is 32 pixels in size, 16 units by the vertical scale.
        label->setPixmap(icon.pixmap(Px(16, kUnitY)));
      } else {
        label->setText(Caption(c.text));
        label->setTextFormat(Qt::PlainText);
      }
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->setEchoMode(c.password ? QLineEdit::Password : QLineEdit::Normal);
      // Setting the text moves the cursor to the end and drops the selection, so it is left alone
      // when it already matches.
      if (edit->text() != Q(c.text)) edit->setText(Q(c.text));
      edit->setReadOnly(c.readOnly);
      bool number = c.picture.kind == Picture::Kind::Number;
      edit->setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      button->setText(Caption(c.text));
      button->setDefault(c.isDefault);
      if (!c.icon.empty()) button->setIcon(QIcon(Q(c.icon)));
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
      check->setText(Caption(c.text));
      check->setChecked(c.value != 0);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      radio->setText(Caption(c.text));
      // A radio button is on when its own value equals that of its option group. If the group's
      // copy has not come yet the button is off for now, and the group's update corrects it
      // through CheckRadios.
      auto option = copies_.find(c.parent);
      radio->setChecked(option != copies_.end() && option->second.value == c.value);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      group->setTitle(Caption(c.text));
      // The box is a sibling of the controls it surrounds and goes behind them.
      group->lower();
      if (c.type == kCtlOption) CheckRadios(c);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
      // Compared first because replacing the text resets the cursor and the scroll position.
      if (text->toPlainText() != Q(c.text)) text->setPlainText(Q(c.text));
      text->setReadOnly(true);  // typing reaches the model as keys
    } else if (auto* progress = qobject_cast<QProgressBar*>(w)) {
      progress->setRange(c.low, std::max(c.low, c.high));
      progress->setValue(c.value);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QStringList items;
      for (const auto& i : c.items) items << Q(i);
      QStringList now;
      for (int i = 0; i < combo->count(); ++i) now << combo->itemText(i);
      // The list is rebuilt only when it differs, since clearing it also loses the current item.
      if (now != items) {
        combo->clear();
        combo->addItems(items);
      }
      // A text that is not among the items gives -1, which selects nothing.
      combo->setCurrentIndex(static_cast<int>(items.indexOf(Q(c.text))));
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
      // A sheet's value is the control number of its current tab, not an index in the bar.
      auto tab = tabIndex_.find(c.value);
      if (tab != tabIndex_.end()) bar->setCurrentIndex(tab->second.second);
      // The bar keeps its natural height and the frame takes the rest of the sheet, starting one
      // pixel higher so that their borders meet: under a bar of 30 pixels it starts at 29.
      bar->setGeometry(Px(c.rect.x, kUnitX), Px(c.rect.y, kUnitY), Px(c.rect.w, kUnitX), bar->sizeHint().height());
      sheetFrames_[c.number]->setGeometry(Pixels(c.rect).adjusted(0, bar->sizeHint().height() - 1, 0, 0));
    } else if (auto* table = qobject_cast<QTableView*>(w)) {
      UpdateList(*table, c);
    }
    syncing_ = false;
  }

  // Needed because a notice may carry the option group with a new value and none of its radio
  // buttons.
  void CheckRadios(const ControlCopy& option) {
    for (const auto& [ctl, copy] : copies_)
      if (copy.type == kCtlRadio && copy.parent == option.number)
        if (auto* r = qobject_cast<QRadioButton*>(Control(ctl))) r->setChecked(copy.value == option.value);
  }

  void UpdateList(QTableView& table, const ControlCopy& c) {
    ListModel* model = models_[c.number];
    // Comes before the selection is set, because a reset of the model clears the selection and the
    // row has to exist to be selected.
    model->Set(c.list);
    const auto& cols = c.list.columns;
    for (size_t i = 0; i < cols.size(); ++i) table.setColumnWidth(static_cast<int>(i), Px(cols[i].width, kUnitX));
    bool headings = std::any_of(cols.begin(), cols.end(), [](const ListColumn& col) { return !col.heading.empty(); });
    table.horizontalHeader()->setVisible(headings);
    if (c.list.selected > 0) {
      // The selected row counts from 1; zero or less means none and clears the selection.
      QModelIndex at = model->index(c.list.selected - 1, 0);
      if (table.currentIndex().row() != at.row()) table.setCurrentIndex(at);
      table.selectRow(at.row());
      table.scrollTo(at);
    } else {
      table.clearSelection();
    }
  }

  void UpdateWindow(const WindowCopy& win, bool first) {
    setWindowTitle(Q(win.title));
    for (const auto& [ctl, w] : widgets_) {
      // Control numbers start at 1 and the flags at 0. A control past the end keeps its state, and
      // enabled must be at least as long as visible.
      size_t i = static_cast<size_t>(ctl - 1);
      if (i >= win.visible.size()) continue;
      w->setVisible(win.visible[i]);
      w->setEnabled(win.enabled[i]);
      if (auto frame = sheetFrames_.find(ctl); frame != sheetFrames_.end()) frame->second->setVisible(win.visible[i]);
    }
    for (const auto& [tab, at] : tabIndex_) {
      size_t i = static_cast<size_t>(tab - 1);
      // The current tab stays visible even when its flag is off, because hiding it would make Qt
      // switch to another tab that the model did not choose.
      if (i < win.visible.size()) tabBars_[at.first]->setTabVisible(at.second, win.visible[i] || tabBars_[at.first]->currentIndex() == at.second);
    }
    if (win.background != kColorNone) {
      QPalette pal = palette();
      pal.setColor(QPalette::Window, ColorOf(win.background));
      setPalette(pal);
      setAutoFillBackground(true);
    }
    setCursor(win.waitCursor ? Qt::WaitCursor : Qt::ArrowCursor);
    drawings_ = win.drawings;
    Place(win.rect, first);
    // Comes after the visibility flags and Place: on opening, a control counts as visible only
    // once the window itself is shown. A focus number without a widget leaves the focus where it
    // is.
    if (QWidget* f = Control(win.focus); f && f->isVisible() && QApplication::focusWidget() != f) f->setFocus();
    update();
  }

  // Opens where the window base put it, or in the middle of the screen.
  void Place(const Rect& r, bool first) {
    placing_ = true;
    // However small the model's size, the window is at least 120 by 40 pixels.
    QSize size(std::max(Px(r.w, kUnitX), 120), std::max(Px(r.h, kUnitY), 40));
    if (this->size() != size) resize(size);
    if (first) {
      // A position of 0, 0 on opening stands for no stored position and centers the window.
      if (r.x == 0 && r.y == 0) {
        QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
        move(screen.center() - QPoint(size.width() / 2, size.height() / 2));
      } else {
        move(Px(r.x, kUnitX), Px(r.y, kUnitY));
      }
      show();
      raise();
      activateWindow();
    } else if (r.x != rect_.x || r.y != rect_.y) {
      // Reached only when the model's position differs from the last one known, so ordinary
      // changes do not disturb the window's place.
      move(Px(r.x, kUnitX), Px(r.y, kUnitY));
    }
    // Read back from the window, as the place it got may differ from the one asked for.
    rect_ = {Units(x(), kUnitX), Units(y(), kUnitY), r.w, r.h};
    if (first) rect_ = r.x == 0 && r.y == 0 ? rect_ : r;
    placing_ = false;
  }

  int32_t handle_;
  InputFilter filter_;
  std::map<int, QWidget*> widgets_;
  std::map<int, ControlCopy> copies_;
  std::map<int, ListModel*> models_;
  std::map<int, QTabBar*> tabBars_;
  std::map<int, QFrame*> sheetFrames_;
  std::map<int, std::pair<int, int>> tabIndex_;  // tab -> sheet, index in its bar
  std::vector<Window::Drawing> drawings_;
  // The last known position and size in units; Moved and Place both compare with it to tell a real
  // change from an echo.
  Rect rect_;
  bool syncing_ = false;
  bool placing_ = false;
};

// Returns true on each path, so no widget handles a key itself. A key with a code is posted as a
// press, other printable text as text, and the rest is dropped.
bool InputFilter::Key(QKeyEvent* e) {
  if (e->key() == Qt::Key_Alt || e->key() == Qt::Key_Meta) {
    altAlone_ = e->key() == Qt::Key_Alt;
    return true;
  }
  if (e->key() == Qt::Key_Shift || e->key() == Qt::Key_Control || e->key() == Qt::Key_AltGr) return true;
  altAlone_ = false;
  Qt::KeyboardModifiers mods = e->modifiers();
  const QString text = e->text();
  // Key values above 0xFF and below 0x1000000, where Qt's special keys begin, are characters
  // outside Latin-1. The euro sign, 0x20AC, is one: it gets no code and goes on as text.
  const bool altGr = (mods & Qt::GroupSwitchModifier) || (e->key() > 0xFF && e->key() < 0x1000000);
  // A letter pressed with Shift comes back beyond 'Z' already, 65 + 256 = 321 for A, so the test
  // below cannot add Shift twice.
  int code = altGr ? 0 : ToolkitKey(e->key(), static_cast<unsigned>(mods), (mods & Qt::KeypadModifier) != 0);
  // Caps Lock: an upper-case letter without Shift is typed as one with it.
  if (code >= 'A' && code <= 'Z' && text.size() == 1 && text[0].isUpper()) code += kShift;
  Input in;
  if (code != 0) {
    in.step.kind = Step::Kind::Press;
    in.step.key = code;
  } else if (!text.isEmpty() && text[0].isPrint()) {
    in.kind = Input::Kind::Text;
    in.text = text.toStdString();
  } else {
    return true;
  }
  PostInput(view_.Handle(), std::move(in));
  return true;
}

// Returning true stops the event before the widget sees it; that is how input reaches the model
// without changing the widget first.
bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // Accepting this makes Qt deliver the key as an ordinary key press instead of running a
    // shortcut with it.
    case QEvent::ShortcutOverride:
      event->accept();
      return true;
    case QEvent::KeyPress:
      return Key(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      // Auto-repeat also sends releases while the key is held down; only the real one counts.
      if (e->key() == Qt::Key_Alt && altAlone_ && !e->isAutoRepeat()) {
        altAlone_ = false;
        Input in;
        in.step.kind = Step::Kind::Press;
        in.step.key = kKeyAltAlone;
        PostInput(view_.Handle(), std::move(in));
      }
      return true;
    }
    case QEvent::Close:
      if (watched == &view_) {
        event->ignore();  // the window's close veto decides
        Input in;
        in.step.kind = Step::Kind::Close;
        PostInput(view_.Handle(), std::move(in));
        return true;
      }
      return false;
    case QEvent::Move:
      if (watched == &view_) view_.Moved();
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      // Alt held during a click is a modifier, so its release must not count as Alt alone.
      altAlone_ = false;
      auto* e = static_cast<QMouseEvent*>(event);
      const bool dbl = event->type() == QEvent::MouseButtonDblClick;
      QObject* o = watched;
      // A list: its cells and its heading.
      if (auto* table = qobject_cast<QTableView*>(o->parent())) {
        int ctl = view_.ControlOf(table);
        Input in;
        in.code = MouseCode(e->button(), e->modifiers(), dbl);
        if (o == table->horizontalHeader()->viewport()) {
          in.step.kind = Step::Kind::Header;
          in.step.target = std::to_string(ctl);
          in.step.column = table->horizontalHeader()->logicalIndexAt(e->position().toPoint()) + 1;
          in.step.modifiers = in.code & (kShift | kCtrl);
        } else {
          QModelIndex at = table->indexAt(e->position().toPoint());
          // A click on the empty area below the rows or beside the columns is swallowed and posts
          // nothing.
          if (!at.isValid()) return true;
          in.kind = Input::Kind::Cell;
          in.ctl = ctl;
          in.rows = {at.row() + 1, at.row() + 1};
          in.column = at.column() + 1;
        }
        PostInput(view_.Handle(), std::move(in));
        return true;
      }
      if (qobject_cast<QComboBox*>(o)) return false;  // its own popup; the choice is posted
      // The press is kept from the bar, so the tab does not change by itself; it changes when the
      // model sends a new value for the sheet.
      if (int sheet = view_.SheetOf(o)) {
        if (int tab = view_.TabAt(sheet, e->position().toPoint())) {
          Input in;
          in.kind = Input::Kind::Mouse;
          in.ctl = tab;
          in.code = MouseCode(e->button(), e->modifiers(), dbl);
          PostInput(view_.Handle(), std::move(in));
        }
        return true;
      }
      int ctl = view_.ControlOf(o);
      // The window's own surface is no control, so Qt handles the press as usual.
      if (ctl == 0) return false;
      Input in;
      in.kind = Input::Kind::Mouse;
      in.ctl = ctl;
      QPoint p = e->position().toPoint();
      // The point is taken relative to the control, so 18 across and 10 down in pixels are posted
      // as 10 and 5 units.
      if (auto* w = qobject_cast<QWidget*>(o)) p = w->mapTo(view_.Control(ctl), p);
      in.rect = {Units(p.x(), kUnitX), Units(p.y(), kUnitY), 0, 0};
      in.code = MouseCode(e->button(), e->modifiers(), dbl);
      PostInput(view_.Handle(), std::move(in));
      return true;
    }
    case QEvent::MouseButtonRelease:
      // Releases are swallowed where presses are, so a button never sees half a click. Combo boxes
      // need both for their popup.
      return !qobject_cast<QComboBox*>(watched) && watched != &view_;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

class Gui {
 public:
  // Belongs to the thread that calls MakeGui, so calls queued to it run there.
  QObject object;
  std::map<int32_t, std::unique_ptr<WindowView>> windows;
  std::vector<int32_t> order;  // as opened, newest last
};

GuiPtr MakeGui() { return GuiPtr(new Gui); }
// Defined here because Gui is complete only in this file; elsewhere a GuiPtr can be held and
// destroyed with just the forward declaration.
void GuiDeleter::operator()(Gui* gui) const { std::default_delete<Gui>()(gui); }
QObject* GuiObject(Gui& gui) { return &gui.object; }

// A change or close for a handle without a window does nothing.
void Apply(Gui& gui, const Notice& n) {
  const int32_t handle = n.window.handle;
  switch (n.kind) {
    case Notice::Kind::Open: {
      gui.windows[handle] = std::make_unique<WindowView>(n);
      gui.order.push_back(handle);
      return;
    }
    case Notice::Kind::Change:
      if (auto it = gui.windows.find(handle); it != gui.windows.end()) it->second->Apply(n);
      return;
    case Notice::Kind::Close: {
      std::erase(gui.order, handle);
      auto it = gui.windows.find(handle);
      if (it == gui.windows.end()) return;
      // Taken out of the map first, so lookups by handle no longer find the window while it waits
      // for deletion.
      std::unique_ptr<WindowView> view = std::move(it->second);
      gui.windows.erase(it);
      view->hide();
      // Later: the event that brought this notice may still be on its way through the widget.
      view.release()->deleteLater();
      return;
    }
  }
}

// Blocks in the menu's own event loop until the user chooses or dismisses it. Separators are not
// counted but disabled items are: with Cut, a separator and Paste, choosing Paste returns 2.
// Dismissing gives a null action, which matches none.
int AskMenu(Gui& gui, int32_t handle, const std::vector<PopupMenu::Item>& items) {
  QWidget* over = WindowOf(gui, handle);
  QMenu menu(over);
  std::vector<QAction*> actions;
  for (const auto& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* a = menu.addAction(Q(item.text));
    a->setEnabled(!item.disabled);
    actions.push_back(a);
  }
  QAction* chosen = menu.exec(QCursor::pos());
  for (size_t i = 0; i < actions.size(); ++i)
    if (actions[i] == chosen) return static_cast<int>(i) + 1;
  return 0;
}

// The window stays owned by the Gui, and the pointer is good only until its close notice is
// applied.
QWidget* WindowOf(Gui& gui, int32_t handle) {
  auto it = gui.windows.find(handle);
  return it == gui.windows.end() ? nullptr : it->second.get();
}

// Null for an unknown window, an unknown control, and also for a tab, which has no widget.
QWidget* ControlOf(Gui& gui, int32_t handle, int ctl) {
  auto it = gui.windows.find(handle);
  return it == gui.windows.end() ? nullptr : it->second->Control(ctl);
}

// When the newest window closes, the one opened before it is on top again; 0 means none is open.
int32_t TopHandle(Gui& gui) { return gui.order.empty() ? 0 : gui.order.back(); }

}  // namespace kv::tk::qt
