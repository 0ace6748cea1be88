/*
 * Lists weighted-barcode definitions and lets the user add, change and delete them. The same
 * definitions live in three places: the database table, the shared queue behind WeighedCodeQueue,
 * and rows_, which feeds the list on screen. Add, Change and Remove each send their SQL statement
 * first and touch the queue and rows_ only when SendChange succeeds, so a refused statement leaves
 * both as they were. The prefix identifies a definition in all three places.
 */
#include "devices/windows/weighed_code_brw.h"

#include <algorithm>
#include <string>

#include "common/krvrun.h"
#include "common/msgbox.h"
#include "common/temra.h"
#include "common/toolkit_list.h"
#include "devices/barcode/weighed_codes.h"
#include "devices/module/kvscan_main.h"
#include "devices/registry/registry.h"
#include "devices/windows/weighed_code_upd.h"
#include "devices/windows/windowbase.h"

namespace kv::scan {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kProcedure = "KonfKodKreskowyWagowy_Brw";

std::string Company() { return SqlLiteral(Glo().ID_FIRMY); }

// The values are matched to the table by position, so their order has to follow the order of its
// columns.
std::string InsertStatement(const WeighedCodeDef& d) {
  return "insert into KOD_KRESKOWY_WAGOWY values ( " + SqlText(d.CPREFIX) + "," + SqlLiteral(d.NLEN) + "," +
         SqlLiteral(d.NTYPE) + "," + SqlLiteral(d.NID_PLU) + "," + SqlText(d.CSTRUCT) + "," + "1, " + Company() + ")";
}

// The prefix is the key in the where clause and is not among the columns set, so a definition
// keeps its prefix for life; a new prefix takes a delete and an add.
std::string UpdateStatement(const WeighedCodeDef& d) {
  return "update KOD_KRESKOWY_WAGOWY set DLUGOSC   = " + SqlLiteral(d.NLEN) + "," + " TYP       = " +
         SqlLiteral(d.NTYPE) + "," + " N_PLU     = " + SqlLiteral(d.NID_PLU) + "," + " STRUKTURA = " +
         SqlText(d.CSTRUCT) + " where ID_FIRMY = " + Company() + " AND PREFIKS = " + SqlText(d.CPREFIX);
}

std::string DeleteStatement(std::string_view prefix) {
  return "delete KOD_KRESKOWY_WAGOWY where ID_FIRMY = " + Company() + " AND PREFIKS = " + SqlText(prefix);
}

// Sends a change of the definitions; false after the SQL warning.
bool SendChange(const std::string& statement) {
  const bool done = EXECSQL(statement) == kErrNoError;
  if (!done) ShowRegistryWarning();
  // Runs after success and failure alike, which is why the result is kept in done first.
  CLOSESQL();
  return done;
}

bool AskDelete() {
  MessageBoxSpec box;
  box.title = "Korvel:Pytanie";
  box.text = "Czy chcesz usunąć bieżącą pozycje z listy ?";
  box.icon = MsgIcon::Question;
  box.customButtons = "Tak|Nie";
  box.defaultButton = 1;
  // Buttons count from 1 in the order of the text, so 1 is "Tak".
  return ShowMessageBox(box) == 1;
}

class DefinitionsBrowse : public WindowBase {
 public:
  DefinitionsBrowse()
      : WindowBase({.procedure = kProcedure,
                    .helpTopic = "adm_urzadzenia_czytniki.htm",
                    .error = CurrentErrorObject(),
                    .settings = CurrentSettingsObject()}),
        rows_({"STRUKTURA", "PREFIKS"}) {}

  void Build(Window& w) {
    list_ = w.AddList({.type = tk::kCtlList, .rect = {4, 4, 140, 120}, .name = "LISTA"}, rows_,
                      {{.heading = "Struktura kodu", .width = 90, .field = "STRUKTURA"},
                       {.heading = "Prefiks", .width = 40, .field = "PREFIKS"}});
    add_ = Button(w, 0, "&Dodaj", tk::kKeyIns, "Ins");
    change_ = Button(w, 1, "&Popraw", 0, "");
    remove_ = Button(w, 2, "&Usuń", tk::kKeyDel, "Del");
    select_ = Button(w, 3, "&Wybierz", tk::kKeyEnter, "Enter");
    close_ = Button(w, 4, "&Zamknij", tk::kKeyEsc, "Esc");
  }

  Level OnInit(Window& w) override {
    // Enter belongs to "&Wybierz", not to the key navigation.
    Navigation().EXCLUDEDCONTROL.push_back({static_cast<uint16_t>(list_)});
    // The queue is reloaded before it is copied, so the rows start from the stored definitions.
    // The exclusion above has to be made here as well: WindowBase::Init sets the navigation alerts
    // right after OnInit.
    LoadWeighedCodeDefs();
    for (const WeighedCodeDef& d : *WeighedCodeQueue()) rows_.Append({d.CSTRUCT, d.CPREFIX});
    rows_.Sort("+PREFIKS");
    w.List(list_).SetSelected(1);
    EnableChanges(w);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == add_) Add(w);
    else if (field == change_) Change(w);
    else if (field == remove_) Remove(w);
    else if (field == close_) w.Close();
    return Level::Benign;  // "&Wybierz" has nothing to do
  }

 private:
  int Button(Window& w, int slot, const char* text, int key, const char* hint) {
    // Slots are 20 units apart: slot 2 puts its button at y 46 and its key hint at 49.
    const int y = 6 + slot * 20;
    if (*hint) w.AddString({150, y + 3, 24, 10}, hint);
    return w.AddButton({176, y, 54, 14}, text, key);
  }

  // Changing and deleting need a row, so this is called again whenever the number of rows changes.
  void EnableChanges(Window& w) {
    for (int ctl : {change_, remove_}) {
      if (rows_.Records() > 0) w.Enable(ctl);
      else w.Disable(ctl);
    }
  }

  // The list drawn again with the focus, after every change.
  void Redraw(Window& w) {
    w.List(list_).Refreshed();
    w.Redraw();
    w.Select(list_);
  }

  void Add(Window& w) {
    const std::string structure = KonfKodKreskowyWagowy_Upd("", kAddDefinition);
    // An empty structure means the form was cancelled; nothing has changed, so no redraw is
    // needed.
    if (structure.empty()) return;
    const WeighedCodeDef def = DeriveWeighedCodeDef(structure);
    // Update and delete find their definition by company and prefix, so a second one with the same
    // prefix could not be told apart from the first. Find answers 0 when the prefix is free.
    if (rows_.Find(rows_.FieldNo("PREFIKS"), def.CPREFIX) != 0) {
      MSG_OSTRZEZENIE("Pozycja z takim prefiksem już występuje na liście");
      return;
    }
    if (SendChange(InsertStatement(def))) {
      ChangeWeighedCodeQueue([&](WeighedCodeDefs& defs) { defs.push_back(def); });
      rows_.Append({def.CSTRUCT, def.CPREFIX});
      rows_.Sort("+PREFIKS");
      // Sorting may have moved the new row, so its position is looked up by prefix.
      w.List(list_).SetSelected(rows_.Find(rows_.FieldNo("PREFIKS"), def.CPREFIX));
      EnableChanges(w);
    }
    Redraw(w);
  }

  void Change(Window& w) {
    const int row = w.List(list_).Selected();
    // Row 0 means nothing is selected.
    if (row == 0) return;
    const std::string structure = KonfKodKreskowyWagowy_Upd(rows_.Get(row, "STRUKTURA"), kChangeDefinition);
    if (structure.empty()) return;
    const WeighedCodeDef def = DeriveWeighedCodeDef(structure);
    // The form keeps the prefix disabled in this mode, so the new definition carries the key of
    // the old one. The row number also stays valid, since the list is sorted by prefix and needs
    // no new sort.
    if (SendChange(UpdateStatement(def))) {
      ChangeWeighedCodeQueue([&](WeighedCodeDefs& defs) {
        for (WeighedCodeDef& d : defs)
          if (d.CPREFIX == def.CPREFIX) d = def;
      });
      rows_.Set(row, "STRUKTURA", def.CSTRUCT);
    }
    Redraw(w);
  }

  void Remove(Window& w) {
    const int row = w.List(list_).Selected();
    if (row == 0 || !AskDelete()) return;
    // Copied out before the row goes, because the statement and the queue change both need it.
    const std::string prefix = rows_.Get(row, "PREFIKS");
    if (SendChange(DeleteStatement(prefix))) {
      ChangeWeighedCodeQueue([&](WeighedCodeDefs& defs) {
        std::erase_if(defs, [&](const WeighedCodeDef& d) { return d.CPREFIX == prefix; });
      });
      rows_.Delete(row);
      EnableChanges(w);
    }
    Redraw(w);
  }

  tk::Queue rows_;
  int list_ = 0, add_ = 0, change_ = 0, remove_ = 0, select_ = 0, close_ = 0;
};

}  // namespace

void KonfKodKreskowyWagowy_Brw() {
  DefinitionsBrowse browse;  // outlives the window: its list shows the browse's rows
  Window w(kProcedure, kWeighedCodeBrwTitle, {0, 0, 236, 130});
  // Build has to come before Run: OnInit and TakeAccepted work with the control numbers it stores.
  browse.Build(w);
  w.Run(browse);
}

}  // namespace kv::scan
