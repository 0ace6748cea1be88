/*
 * Runs the modal setup dialogs that edit one fiscal printer's row in the shared ECR record buffer.
 * One dialog class serves four entry points, each passing a constant table with its option bits,
 * baud rates and device-type rules. Opening copies the edited columns aside, fills the controls
 * from the buffer and enables them by device type; events then adjust controls and sometimes the
 * buffer itself. Saving writes the controls, the merged OPCJE bits and, in the XX dialog, the
 * connection columns back to the buffer, while any other way of closing restores the kept columns.
 * Only the buffer changes here, and the caller learns from a result of 1 that it was saved.
 */
#include "fiscaladmin/windows/setup_dialogs.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "common/msgbox.h"
#include "common/temra_files.h"
#include "common/text.h"
#include "common/toolkit.h"
#include "devices/kvscan.h"
#include "devices/windows/windowbase.h"
#include "fiscal/device/fprn_default.h"
#include "fiscal/module/kvfprn_main.h"

namespace kv {
namespace {

using tk::Level;
using tk::Window;

constexpr const char* kHelpTopic = "adm_urzadzenia_druk_fisk.htm";
constexpr const char* kWarningTitle = "Korvel:Ostrzeżenie";
constexpr int kPortCount = 256;

// Connection kinds of NMUX and the MUX values they are stored as.
constexpr int32_t kKindRs232 = 0;
constexpr int32_t kKindEthernet = 1;
constexpr int32_t kKindUsBus = 2;
// MUX decides how COM is read: under serial it is a port number, under Ethernet it is a packed
// IPv4 address, or 0 when the device is reached by name.
constexpr int64_t kMuxSerial = 1;
constexpr int64_t kMuxEthernet = 11;
constexpr int64_t kMuxUsBus = 12;

// ---------------------------------------------------------------------------------------------
// The tables.

enum class Kind { XX, X, Plain, EP };

// A type belongs to the set when it is listed itself or when FPrnTypeInFamily places it in one of
// the listed families. A set with both lists empty matches nothing, which is how a table switches
// an option off for every type.
struct TypeSet {
  std::vector<int32_t> types;
  std::vector<int32_t> families{};
  bool Has(int32_t type) const {
    if (std::find(types.begin(), types.end(), type) != types.end()) return true;
    return std::any_of(families.begin(), families.end(),
                       [type](int32_t f) { return FPrnTypeInFamily(f, type) != 0; });
  }
};

enum class Tab { Basic, Header, Footer, Extra };

// What a matching line of the opening list does to the tabs and the drawer delay.
struct TabRule {
  // Rules are tried in table order and the first match ends the search, so a specific list has to
  // stand before a family that may cover the same types.
  TypeSet match;
  bool headerOff = false, headerHidden = false, footerOff = false, delayOff = false;
};

// One option bit: its window variable and where it stands.
struct BitBox {
  int64_t bit;
  const char* name;
  const char* text;
  Tab tab;
};

struct SetupTable {
  const char* procedure;
  Kind kind;
  // Bits outside this mask pass through a save unchanged, and they get no control in the dialog.
  int64_t owned;  // the bits "Zapisz" rewrites
  const char* bauds;
  TypeSet terminal;
  TypeSet invoice;
  TypeSet twoLine;
  std::vector<TabRule> rules;
  std::map<int64_t, const char*> texts{};  // the dialog's own wording of a bit
  const char* delayText = "- opóźnienie otwarcia szuflady [ms]";
};

const TypeSet kTerminal{{223, 229, 230, 233, 234, 238}, {238}};
const TypeSet kDrawerDelay{{200, 201, 202, 213, 214, 215, 216, 222, 227, 235, 241}};
const std::vector<int32_t> kTwoLine = {200, 201, 202, 206, 207, 208, 209, 213, 214, 215, 216,
                                       218, 219, 220, 221, 222, 223, 226, 227, 229, 230, 233,
                                       234, 235, 238, 239, 241, 254, 257, 258, 262};
// Takes the list by value, so removing a type leaves the shared kTwoLine whole.
std::vector<int32_t> Without(std::vector<int32_t> types, int32_t type) {
  std::erase(types, type);
  return types;
}

std::vector<TabRule> Rules(Kind kind) {
  // The second line sets no flag on purpose to the search: matching it stops the walk, so those
  // types keep their tabs and delay even if a later family line would cover them. Type 262 loses
  // its header tab in the fourth line except in the plain dialog.
  std::vector<TabRule> rules = {
      {{{203, 204, 206, 207, 208, 209, 218, 223, 229, 230, 231, 232, 233, 234, 237, 238, 240, 242, 243}},
       true, false, true, true},
      {{{200, 201, 202, 213, 214, 215, 216}}},
      {{{205, 210, 211, 212, 217, 236}}, true, false, true, true},
      {{kind == Kind::Plain ? std::vector<int32_t>{222, 227, 235, 241} : std::vector<int32_t>{222, 227, 235, 241, 262}},
       true, true},
      {{{}, {243, 238, 240, 232}}, true, false, true, true},
  };
  // Appended last, so a family 253 type that an earlier line names directly follows that earlier
  // line instead.
  if (kind == Kind::X) rules.push_back({{{}, {253}}, true, true, false, true});
  return rules;
}

constexpr int64_t kAllBits = 4095;

// The tables copy kTerminal and kTwoLine while the program's static data is set up, so those lists
// must stay defined above them in this source.
const SetupTable kXX{"DlgFPrnXXSetUp", Kind::XX, kAllBits, "9600|19200", kTerminal,
                     {{232, 237, 242, 243, 260, 262}, {243, 232}}, {kTwoLine, {238}}, Rules(Kind::XX)};
// The mask is 4095 - 1024 = 3071, so bit 1024 of a record survives a save from this dialog.
const SetupTable kX{"DlgFPrnXSetUp", Kind::X, kAllBits & ~int64_t{1024}, "4800|9600", kTerminal,
                    {{232, 237, 242, 243, 260, 262}, {243, 232, 253}}, {kTwoLine, {238, 253}}, Rules(Kind::X)};
// The invoice set is empty while bit 16 is inside the mask of 255, so saving here clears bit 16
// for every type.
const SetupTable kPlain{"DlgFPrnSetUp", Kind::Plain, 255, "4800|9600", kTerminal, {{}}, {Without(kTwoLine, 262), {238}},
                        Rules(Kind::Plain),
                        {{1, "w linii (stopce) komunikatów numer"},
                         {128, "Faktury końcowe zaliczkowe - drukuj opis linii <zapłata>"}}};
// The mask is 1 + 2 + 4 + 64 + 128 = 199. With no tab rules in the table, OpenEP fixes the state
// of the tabs and the delay itself.
const SetupTable kEP{"DlgEP_SetUp", Kind::EP, 1 | 2 | 4 | 64 | 128, "4800|9600", {{}}, {{}}, {{}}, {},
                     {{128, "Faktury końcowe zaliczkowe - drukuj opis linii <zapłata>"}},
                     "(opóźnienie otwarcia szuflady [ms])"};

const BitBox kBits[] = {
    {8, "LTERMINALCELTO", "Współpraca z terminalem płatniczym CELTO S1", Tab::Basic},
    {16, "LPRINTOUTINVOICE", "Wydruk faktury sprzedaży na drukarce fiskalnej", Tab::Basic},
    {256, "LPRINTDISCOUNT", "Drukuj na pozycjach paragonu rabaty", Tab::Basic},
    {2, "LOPENDRAWER", "automatycznie otwórz szufladę", Tab::Extra},
    {4, "LCUTOFFBILL", "automatycznie odetnij paragon", Tab::Extra},
    {1, "LPRINTNOBILL", "drukuj numer systemowy paragonu lub faktury z programu", Tab::Extra},
    {64, "LPRINTNOINVOICE", "", Tab::Extra},
    {512, "LPRINTNOSYSBARCODE", "drukuj numer systemowy w postaci kodu kreskowego", Tab::Extra},
    {128, "LADVINVOICEPAYMENT", "faktury końcowe zaliczkowe - drukuj opis linii <zapłata>", Tab::Extra},
    {32, "LFORMATLINEITEMBILL", "wydruk pozycji formatuj na dwie linie", Tab::Extra},
    {1024, "LPRINTINVOICEINFO", "wydruk faktury - drukuj uwagi z dokumentu", Tab::Extra},
    {2048, "LPRINTINVOICESIGNATURE", "wydruk faktury - drukuj dane wystawcy i odbiorcy", Tab::Extra},
};

// Columns the controls edit in place: what "Anuluj" puts back.
constexpr const char* kEditedColumns[] = {"COM",    "BAUD",   "CHANNEL", "LINE_1", "LINE_2", "LINE_3", "LINE_4",
                                          "LINE_5", "LINE_6", "LINE_7",  "LINE_8", "F_P1",   "F_P2"};

// Item n of the list is COMn. TakePort depends on this, since it stores the number of the chosen
// item as the port number.
std::string PortItems() {
  std::string items;
  for (int i = 1; i <= kPortCount; ++i) items += "COM" + std::to_string(i) + "|";
  return items;
}

void Warn(const char* text) {
  MessageBoxSpec box;
  box.title = kWarningTitle;
  box.text = text;
  box.icon = MsgIcon::Information;
  ShowMessageBox(box);
}

// Whole numbers without a separator between thousands.
tk::Picture Whole(int width) {
  tk::Picture p = tk::Picture::Number(width, 0, false);
  p.thousands = 0;
  return p;
}

// The column is read as a real and cut to a whole number so that the bit operations can work on
// it.
int64_t Opcje(const RecordBuffer& r) { return static_cast<int64_t>(r.GetReal("OPCJE")); }

// ---------------------------------------------------------------------------------------------
// The dialog.

class SetupDialog : public scan::WindowBase {
 public:
  explicit SetupDialog(const SetupTable& t)
      : WindowBase({.procedure = t.procedure,
                    .helpTopic = kHelpTopic,
                    .error = FPrnCurrentError(),
                    .settings = FPrnCurrentSettings()}),
        t_(t),
        ecr_(ECR().Record()),
        type_(static_cast<int32_t>(ecr_.GetLong("ID_TYPU"))) {
    // Text, number and null state are all kept, because the choice between them is made only on
    // restoring, by the kind of the column.
    for (const char* column : kEditedColumns)
      opened_[column] = {ecr_.Get(column), ecr_.GetLong(column), ecr_.IsNull(column)};
  }

  void Build(Window& w) {
    sheet_ = w.AddSheet({4, 4, 292, 176});
    basic_ = w.AddTab(sheet_, "Podstawowe");
    header_ = w.AddTab(sheet_, "Nagłówek");
    footer_ = w.AddTab(sheet_, "Stopka");
    extra_ = w.AddTab(sheet_, "Dodatkowe");
    BuildConnection(w);
    BuildLines(w);
    BuildBits(w);
    w.AddString({150, 187, 18, 10}, "F10");
    save_ = w.AddButton({170, 184, 56, 14}, "Zapisz", tk::kKeyF10);
    w.AddString({230, 187, 16, 10}, "Esc");
    cancel_ = w.AddButton({248, 184, 48, 14}, "Anuluj", tk::kKeyEsc);
    w.SetPosition({0, 0, 300, 204});
  }

  Level OnInit(Window& w) override {
    // The description may be null for a type, and the title is then empty.
    const char* title = ECR_GETDESCTYPE(static_cast<uint32_t>(type_));
    w.SetTitle(title ? FromCp1250(title) : std::string());
    if (t_.kind == Kind::EP) OpenEP(w);
    else OpenFull(w);
    return Level::Benign;
  }

  Level TakeAccepted(Window& w) override {
    const int field = w.Field();
    if (field == port_) TakePort(w);
    else if (field == Box(2)) TickDrawer(w);
    else if (field == Box(1)) EnableBy(w, option64_, w.Long(Box(1)) != 0);
    else if (field == kind_ && t_.kind == Kind::XX) ChooseKind(w, w.Long(kind_));
    else if (field == named_) TickNamed(w);
    else if (field == save_) Save(w);
    else if (field == cancel_) w.Close();
    return Level::Benign;
  }

  // "Anuluj", Esc and the close box alike: the buffer gets back what the controls edited.
  void OnKill(Window&) override {
    if (!saved_)
      for (const auto& [column, value] : opened_) {
        // Null is tested first, so a column that was null goes back to null and does not turn into
        // an empty text or a zero.
        if (value.null) ecr_.SetNull(column);
        else if (ecr_.FieldKind(column) == RecordBuffer::Kind::Text) ecr_.Set(column, value.text);
        else ecr_.SetLong(column, value.number);
      }
  }

  int32_t Result() const { return saved_ ? 1 : 0; }

 private:
  // ----- building

  int TabOf(Tab tab) const {
    switch (tab) {
      case Tab::Basic: return basic_;
      case Tab::Header: return header_;
      case Tab::Footer: return footer_;
      case Tab::Extra: return extra_;
    }
    return basic_;
  }

  void BuildConnection(Window& w) {
    const bool xx = t_.kind == Kind::XX;
    group_ = w.AddGroup({10, 22, 280, xx ? 104 : 46}, xx ? "Połączenie" : "RS232C - parametry połączenia", basic_);
    int y = 34;
    if (xx) {
      kind_ = w.AddOption({16, y, 268, 14}, "", "NMUX", group_);
      // The order of the three radios matters: OpenConnection reaches Ethernet as kind_ + 1 and
      // US-BUS as kind_ + 3, counting on consecutive control numbers.
      w.AddRadio(kind_, {20, y + 2, 80, 10}, "Ethernet TCP/IP", kKindEthernet);
      w.AddRadio(kind_, {104, y + 2, 60, 10}, "RS232C", kKindRs232);
      w.AddRadio(kind_, {168, y + 2, 60, 10}, "US-BUS", kKindUsBus);
      y += 18;
    }
    w.AddPrompt({16, y + 1, 60, 10}, "Numer portu", group_);
    port_ = w.AddDropList({80, y, 60, 12}, PortItems(), "CTMPCOMPORT", group_);
    w.AddPrompt({146, y + 1, 60, 10}, "Bity na sekunde", group_);
    baud_ = w.AddDropList({208, y, 60, 12}, t_.bauds, "BAUD", group_);
    // The other dialogs stop here, so their address, name and serial number handles stay 0, which
    // EnableBy and the tests for > 0 take as absent.
    if (!xx) return;
    y += 16;
    ipPrompt_ = w.AddPrompt({16, y + 1, 60, 10}, "lub Adres IP", group_);
    for (int i = 0; i < 4; ++i) {
      ip_[static_cast<size_t>(i)] =
          w.AddEntry({80 + 24 * i, y, 20, 12}, "NIP_A" + std::to_string(i + 1), Whole(3), group_);
    }
    channelPrompt_ = w.AddPrompt({186, y + 1, 24, 10}, "Port", group_);
    channel_ = w.AddEntry({212, y, 40, 12}, "CHANNEL", Whole(5), group_);
    y += 16;
    named_ = w.AddCheck({16, y, 60, 10}, "Nazwa połącz.", "LHOSTNAME", group_);
    host_ = w.AddEntry({80, y, 188, 12}, "CHOSTNAME", tk::Picture::Text(63), group_);
    y += 16;
    serialPrompt_ = w.AddPrompt({16, y + 1, 60, 10}, "Nr.seryjny kasy", group_);
    serial_ = w.AddEntry({80, y, 120, 12}, "CSERIALNUMBER", tk::Picture::Text(31), group_);
  }

  void BuildLines(Window& w) {
    w.AddGroup({10, 22, 280, 50}, "Drukuj dodatkowe linie", header_);
    // The header must be filled before the footer, because AddLine numbers columns by how many
    // lines exist already: the header gets LINE_1 to LINE_3 and the footer LINE_4 to LINE_8.
    for (int i = 0; i < 3; ++i) lines_.push_back(AddLine(w, header_, i, 34 + 12 * i));
    w.AddGroup({10, 22, 280, 74}, "Drukuj dodatkowe linie", footer_);
    for (int i = 0; i < 5; ++i) lines_.push_back(AddLine(w, footer_, i, 34 + 12 * i));
  }

  int AddLine(Window& w, int tab, int i, int y) {
    w.AddPrompt({16, y + 1, 40, 10}, "Linia nr " + std::to_string(i + 1), tab);
    // The label restarts on each tab but the column number does not: the second footer line reads
    // "Linia nr 2" and, with four lines already added, edits LINE_5.
    const int n = static_cast<int>(lines_.size()) + 1;
    return w.AddEntry({60, y, 224, 10}, "LINE_" + std::to_string(n), tk::Picture::Text(63), tab);
  }

  bool HasBox(int64_t bit) const {
    if ((t_.owned & bit) == 0) return false;
    return t_.kind != Kind::EP || bit != 8;
  }

  void BuildBits(Window& w) {
    // The boxes start just under the connection group, which ends at 22 + 104 = 126 in the XX
    // dialog and at 22 + 46 = 68 in the others.
    int basicY = t_.kind == Kind::XX ? 130 : 74;
    int extraY = 24;
    for (const BitBox& b : kBits) {
      if (!HasBox(b.bit)) continue;
      const int tab = TabOf(b.tab);
      int& y = b.tab == Tab::Basic ? basicY : extraY;
      const auto own = t_.texts.find(b.bit);
      const char* text = own != t_.texts.end() ? own->second : b.text;
      // Bit 64 is a pair of radios with the values 0 and 1, not a check box. It is therefore kept
      // out of boxes_, and opening and saving treat it separately through option64_.
      if (b.bit == 64) {
        option64_ = w.AddOption({16, y, 268, 14}, "", b.name, tab);
        w.AddRadio(option64_, {20, y + 2, 100, 10}, "drukuj numer paragonu", 0);
        w.AddRadio(option64_, {124, y + 2, 150, 10}, "drukuj numer faktury (paragonu)", 1);
        y += 16;
        continue;
      }
      boxes_[b.bit] = w.AddCheck({16, y, 200, 10}, text, b.name, tab);
      if (b.bit == 2) {
        delayPrompt_ = w.AddPrompt({20, y + 12, 140, 10}, t_.delayText, tab);
        delay_ = w.AddEntry({164, y + 12, 40, 10}, "F_P1", Whole(5), tab);
        y += 12;
      }
      // Only the plain dialog's wording of bit 1 ends in a line number, so the one-digit field for
      // it stands beside the box.
      if (b.bit == 1 && t_.kind == Kind::Plain) {
        footerLine_ = w.AddEntry({220, y, 16, 10}, "F_P2", Whole(1), tab);
      }
      y += 12;
    }
  }

  // Gives -1 for a bit without a check box, which SetBit, ShowBit and EnableBy ignore. Bits 1 and
  // 2 are in the mask of all four tables, so their boxes are read without a test.
  int Box(int64_t bit) const {
    const auto it = boxes_.find(bit);
    return it == boxes_.end() ? -1 : it->second;
  }

  // ----- opening

  void SetBit(Window& w, int64_t bit, bool from) {
    if (Box(bit) > 0) w.SetLong(Box(bit), from ? OpcjeBit(Opcje(ecr_), bit) : 0);
  }
  // A hidden box is also cleared, so saving drops the bit for a type that lacks the option. For
  // example, OPCJE 258 (256 + 2) becomes 2 when the box of 256 is hidden and the drawer stays
  // ticked.
  void ShowBit(Window& w, int64_t bit, bool on) {
    if (Box(bit) <= 0) return;
    if (on) {
      w.Show(Box(bit));
      w.Enable(Box(bit));
    } else {
      w.Hide(Box(bit));
    }
    SetBit(w, bit, on);
  }
  static void EnableBy(Window& w, int ctl, bool on) {
    if (ctl <= 0) return;
    if (on) w.Enable(ctl);
    else w.Disable(ctl);
  }
  void EnableDelay(Window& w, bool on) {
    EnableBy(w, delay_, on);
    EnableBy(w, delayPrompt_, on);
  }

  // The bits are set before anything is enabled by them: the delay reads box 2 and the radios of
  // bit 64 read box 1, so moving those steps up would test boxes that are not filled yet.
  void OpenFull(Window& w) {
    ShowBit(w, 16, t_.invoice.Has(type_));
    OpenHighBits(w);
    const bool terminal = t_.terminal.Has(type_);
    EnableBy(w, Box(8), terminal);
    SetBit(w, 8, terminal);
    // Type 221 opens with bit 1 cleared and locked, which also leaves the radios of bit 64
    // disabled further down.
    SetBit(w, 1, type_ != 221);
    if (type_ == 221) w.Disable(Box(1));
    for (int64_t bit : {4, 32, 128}) SetBit(w, bit, true);
    if (option64_ > 0) w.SetLong(option64_, OpcjeBit(Opcje(ecr_), 64));
    SetBit(w, 2, true);
    EnableDelay(w, w.Long(Box(2)) != 0);
    // Runs after the delay has been set by the drawer box, so that a rule switching the delay off
    // has the last word.
    ApplyTabRules(w);
    EnableBy(w, Box(32), t_.twoLine.Has(type_));
    EnableBy(w, option64_, w.Long(Box(1)) != 0);
    OpenLinesAndPort(w);
    if (t_.kind == Kind::XX) OpenConnection(w);
    else ResetMux();
  }

  void OpenHighBits(Window& w) {
    const bool four = t_.kind == Kind::XX && FPrnTypeInFamily(243, type_) != 0;
    const bool family253 = FPrnTypeInFamily(253, type_) != 0;
    const bool discount = type_ == 259 || type_ == 260 || type_ == 262;
    if (t_.kind == Kind::XX) {
      for (int64_t bit : {256, 512, 1024, 2048}) ShowBit(w, bit, four);
      // Has to follow the loop above, which hides all four boxes outside family 243. Such a type
      // among 259, 260 and 262 then ends with 256 and 512 shown, and 1024 and 2048 hidden.
      if (discount)
        for (int64_t bit : {512, 256}) ShowBit(w, bit, true);
    } else if (t_.kind == Kind::X) {
      for (int64_t bit : {256, 512}) ShowBit(w, bit, discount || family253);
      ShowBit(w, 2048, type_ == 262 || family253);
    }
  }

  void ApplyTabRules(Window& w) {
    for (const TabRule& r : t_.rules) {
      if (!r.match.Has(type_)) continue;
      if (r.headerOff) w.Disable(header_);
      if (r.headerHidden) w.Hide(header_);
      if (r.footerOff) w.Disable(footer_);
      if (r.delayOff) EnableDelay(w, false);
      return;
    }
  }

  void OpenLinesAndPort(Window& w) {
    for (size_t i = 0; i < lines_.size(); ++i) w.SetText(lines_[i], ecr_.Get("LINE_" + std::to_string(i + 1)));
    if (delay_ > 0) w.SetLong(delay_, static_cast<int32_t>(ecr_.GetLong("F_P1")));
    if (footerLine_ > 0) w.SetLong(footerLine_, static_cast<int32_t>(ecr_.GetLong("F_P2")));
    w.SetText(port_, "COM" + std::to_string(ecr_.GetLong("COM")));
    w.SetText(baud_, std::to_string(ecr_.GetLong("BAUD")));
  }

  // Dialogs without a choice of connection know only the serial port. The column is written only
  // when it differs, so a buffer already on serial stays untouched.
  void ResetMux() {
    if (ecr_.GetLong("MUX") != kMuxSerial) ecr_.SetLong("MUX", kMuxSerial);
  }

  void OpenEP(Window& w) {
    for (int64_t bit : {1, 64, 128, 2, 4}) SetBit(w, bit, true);
    if (option64_ > 0) w.SetLong(option64_, OpcjeBit(Opcje(ecr_), 64));
    w.Disable(header_);
    ecr_.SetLong("F_P2", 1);
    EnableBy(w, option64_, w.Long(Box(1)) != 0);
    OpenLinesAndPort(w);
    EnableDelay(w, false);
    // Its fifth footer line is emptied on saving: nothing typed there may look kept.
    w.Disable(lines_.back());
    // The control just before the entry is its prompt, because AddLine adds the two one after the
    // other.
    w.Disable(lines_.back() - 1);
    ResetMux();
  }

  // ----- the connection of the XX dialog

  void SetAddress(Window& w, const Ipv4& a) {
    for (size_t i = 0; i < 4; ++i) w.SetLong(ip_[i], a[i]);
  }
  void EnableAddress(Window& w, bool on) {
    for (int ctl : ip_) EnableBy(w, ctl, on);
  }
  void EnableEthernetParts(Window& w, bool on) {
    for (int ctl : {host_, named_, channelPrompt_, channel_, ipPrompt_}) EnableBy(w, ctl, on);
  }

  void OpenConnection(Window& w) {
    if (type_ != 264) {
      // Only the serial radio of a type that cannot be reached otherwise.
      w.Disable(kind_ + 1);
      w.Disable(kind_ + 3);
    }
    SetAddress(w, {255, 255, 255, 255});
    w.SetText(serial_, "");
    w.SetText(host_, "");
    const int64_t mux = ecr_.GetLong("MUX");
    if (mux == kMuxEthernet) {
      // Sets the radio from the stored MUX, whatever the type; the type only decides which radios
      // can be clicked.
      w.SetLong(kind_, kKindEthernet);
      const std::string host = Trim(ecr_.Get("DYN_IP_HOST"));
      w.SetLong(named_, host.empty() ? 0 : 1);
      w.SetText(host_, host);
      // Must come before the last statement of the method, which copies CHANNEL into its field; an
      // Ethernet device without a port thus opens with 1000.
      if (ecr_.GetLong("CHANNEL") == 0) ecr_.SetLong("CHANNEL", 1000);
      SetAddress(w, UnpackIpv4(ecr_.GetLong("COM")));
      for (int ctl : {port_, baud_, serial_}) w.Disable(ctl);
      if (!host.empty()) EnableAddress(w, false);
      else w.Disable(host_);
    } else if (mux == kMuxUsBus) {
      w.SetLong(kind_, kKindUsBus);
      w.SetText(port_, "COM1");
      w.SetText(serial_, ecr_.Get("NR_SERYJNY"));
      for (int ctl : {port_, baud_}) w.Disable(ctl);
      EnableAddress(w, false);
      EnableEthernetParts(w, false);
    } else {
      w.SetLong(kind_, kKindRs232);
      EnableAddress(w, false);
      w.Disable(serial_);
      EnableEthernetParts(w, false);
    }
    w.SetLong(channel_, static_cast<int32_t>(ecr_.GetLong("CHANNEL")));
  }

  // Puts port, address and serial number back to neutral values first, then opens only the fields
  // of the chosen kind. MUX itself is not written until SaveConnection.
  void ChooseKind(Window& w, int32_t kind) {
    w.SetText(port_, "COM1");
    SetAddress(w, {255, 255, 255, 255});
    w.SetText(serial_, "");
    if (kind == kKindEthernet) {
      for (int ctl : {port_, baud_, serial_}) w.Disable(ctl);
      for (int ctl : {channelPrompt_, channel_, named_, ipPrompt_}) w.Enable(ctl);
      const bool named = w.Long(named_) != 0;
      EnableAddress(w, !named);
      EnableBy(w, host_, named);
    } else if (kind == kKindUsBus) {
      ecr_.SetLong("COM", 1);
      for (int ctl : {port_, baud_}) w.Disable(ctl);
      EnableAddress(w, false);
      w.Enable(serial_);
      EnableEthernetParts(w, false);
    } else {
      const int64_t com = ecr_.GetLong("COM");
      if (com >= 1 && com <= 8) {
        w.SetText(port_, "COM" + std::to_string(com));
      } else {
        ecr_.SetLong("COM", 1);
      }
      EnableAddress(w, false);
      w.Disable(serial_);
      for (int ctl : {port_, baud_}) w.Enable(ctl);
      EnableEthernetParts(w, false);
    }
  }

  // Name and numeric address exclude each other: ticking the box locks the four address fields,
  // and unticking it empties and locks the name.
  void TickNamed(Window& w) {
    const bool named = w.Long(named_) != 0;
    EnableAddress(w, !named);
    if (!named) w.SetText(host_, "");
    EnableBy(w, host_, named);
  }

  // Its warnings only inform, and the save goes on after them. When the address is refused by
  // PackIpv4, COM keeps the value it had in the buffer.
  void SaveConnection(Window& w) {
    const int32_t kind = w.Long(kind_);
    if (kind == kKindEthernet) {
      ecr_.SetLong("MUX", kMuxEthernet);
      if (w.Long(named_) != 0) {
        // A named connection stores no address. On the next opening it is the non-empty
        // DYN_IP_HOST, not COM, that ticks the name box.
        ecr_.SetLong("COM", 0);
        const std::string host = Trim(w.Text(host_));
        if (host.empty()) Warn("Proszę wprowadzić poprawną nazwe połączenia");
        ecr_.Set("DYN_IP_HOST", host);
      } else {
        ecr_.Set("DYN_IP_HOST", "");
        Ipv4 a{};
        for (size_t i = 0; i < 4; ++i) a[i] = w.Long(ip_[i]);
        int64_t com = 0;
        if (PackIpv4(a, com)) ecr_.SetLong("COM", com);
        else Warn("Proszę wprowadzić poprawny adres IP w formacie: 255.255.255.255");
      }
    } else if (kind == kKindUsBus) {
      ecr_.SetLong("MUX", kMuxUsBus);
      const std::string serial = Trim(w.Text(serial_));
      if (serial.empty()) Warn("Proszę wprowadzić poprawny numer urządzenia");
      ecr_.Set("NR_SERYJNY", serial);
    } else {
      ecr_.SetLong("MUX", kMuxSerial);
      ecr_.Set("DYN_IP_HOST", "");
      ecr_.Set("NR_SERYJNY", "");
      // Overrides the CHANNEL that TakeColumns has just copied from its field, as a serial device
      // has no network port.
      ecr_.SetLong("CHANNEL", 0);
    }
  }

  // ----- events

  void TakePort(Window& w) {
    // The port goes to the buffer as soon as it is chosen, since TakeColumns does not read this
    // list again.
    if (w.Choice(port_) > 0) ecr_.SetLong("COM", w.Choice(port_));
  }

  void TickDrawer(Window& w) {
    // The types of kDrawerDelay are ones whose tab rule leaves the delay on, so ticking the drawer
    // cannot reopen a delay that a rule has closed.
    if (t_.kind != Kind::EP && kDrawerDelay.Has(type_)) EnableDelay(w, w.Long(Box(2)) != 0);
  }

  // The controls that edit columns directly, into the buffer.
  void TakeColumns(Window& w) {
    for (size_t i = 0; i < lines_.size(); ++i) ecr_.Set("LINE_" + std::to_string(i + 1), w.Text(lines_[i]));
    const std::string baud = w.Text(baud_);
    // Anything but plain digits leaves BAUD as it was; std::stoll would throw on an empty or
    // non-numeric text.
    if (!baud.empty() && std::all_of(baud.begin(), baud.end(), [](char c) { return c >= '0' && c <= '9'; }))
      ecr_.SetLong("BAUD", std::stoll(baud));
    if (delay_ > 0) ecr_.SetLong("F_P1", w.Long(delay_));
    if (footerLine_ > 0) ecr_.SetLong("F_P2", w.Long(footerLine_));
    if (channel_ > 0) ecr_.SetLong("CHANNEL", w.Long(channel_));
  }

  void Save(Window& w) {
    // With incomplete input nothing is written and the dialog stays open.
    if (!w.Complete()) return;
    TakeColumns(w);
    // Starts from the stored value so that foreign bits survive. In the plain dialog with
    // everything unticked, 259 (256 + 2 + 1) becomes 256, because only bits up to 128 are
    // rewritten.
    int64_t opcje = Opcje(ecr_);
    for (const BitBox& b : kBits) {
      if ((t_.owned & b.bit) == 0) continue;
      bool on = false;
      if (b.bit == 64) on = option64_ > 0 && w.Long(option64_) != 0;
      else if (Box(b.bit) > 0) on = w.Long(Box(b.bit)) != 0;
      if (b.bit == 16 && !t_.invoice.Has(type_)) on = false;
      if (b.bit == 8 && !t_.terminal.Has(type_)) on = false;
      opcje = SetOpcjeBit(opcje, b.bit, on);
    }
    ecr_.SetLong("OPCJE", opcje);
    // Has to follow TakeColumns, whose CHANNEL it may replace with 0.
    if (t_.kind == Kind::XX) SaveConnection(w);
    if (t_.kind == Kind::EP) {
      // These are the columns whose fields the EP dialog keeps disabled: the three header lines
      // and the last footer line. Emptying them before TakeColumns would be undone by it.
      for (const char* line : {"LINE_1", "LINE_2", "LINE_3", "LINE_8"}) ecr_.Set(line, "");
      ecr_.SetLong("F_P2", 1);
    }
    // Must be true before the window is killed, because OnKill restores the opened values while it
    // is false.
    saved_ = true;
    w.Close();
  }

  const SetupTable& t_;
  RecordBuffer& ecr_;
  // Declared after ecr_ because it is initialized by reading ID_TYPU through it. The type stays
  // fixed for the life of the dialog.
  const int32_t type_;
  struct Kept {
    std::string text;
    int64_t number = 0;
    bool null = true;
  };
  std::map<std::string, Kept> opened_;
  // Keyed by the bit's value, not by its position: the box of bit 128 is boxes_[128].
  std::map<int64_t, int> boxes_;
  // Element i edits column LINE_(i + 1), for reading and writing alike.
  std::vector<int> lines_;
  std::array<int, 4> ip_{};
  int sheet_ = 0, basic_ = 0, header_ = 0, footer_ = 0, extra_ = 0, group_ = 0;
  int kind_ = 0, port_ = 0, baud_ = 0, ipPrompt_ = 0, channelPrompt_ = 0, channel_ = 0;
  int named_ = 0, host_ = 0, serialPrompt_ = 0, serial_ = 0;
  int option64_ = 0, delay_ = 0, delayPrompt_ = 0, footerLine_ = 0;
  int save_ = 0, cancel_ = 0;
  bool saved_ = false;
};

int32_t Run(const SetupTable& t) {
  Window w(t.procedure, t.procedure);
  SetupDialog dlg(t);
  // The controls must exist before the window runs, since OnInit fills them through the handles
  // that Build stores.
  dlg.Build(w);
  w.Run(dlg);
  return dlg.Result();
}

}  // namespace

// Reduces the test to 0 or 1, the values the check boxes and the radios of bit 64 take, so bit 64
// gives 1 and not 64.
int32_t OpcjeBit(int64_t opcje, int64_t bit) { return (opcje & bit) != 0 ? 1 : 0; }

int64_t SetOpcjeBit(int64_t opcje, int64_t bit, bool on) { return on ? (opcje | bit) : (opcje & ~bit); }

Ipv4 UnpackIpv4(int64_t com) {
  const int64_t v = std::clamp<int64_t>(com, 0, 0xFFFFFFFFLL);
  return {static_cast<int32_t>((v >> 24) & 255), static_cast<int32_t>((v >> 16) & 255),
          static_cast<int32_t>((v >> 8) & 255), static_cast<int32_t>(v & 255)};
}

bool PackIpv4(const Ipv4& address, int64_t& com) {
  int64_t packed = 0;
  for (int32_t part : address) {
    if (part < 0 || part > 255) return false;
    packed = packed * 256 + part;
  }
  com = packed;
  return true;
}

// Each of these works on the row that ECR holds at the call, so the right printer must be in the
// buffer beforehand.
int32_t DlgFPrnXXSetUp() { return Run(kXX); }
int32_t DlgFPrnXSetUp() { return Run(kX); }
int32_t DlgFPrnSetUp() { return Run(kPlain); }
int32_t DlgEP_SetUp() { return Run(kEP); }

}  // namespace kv
