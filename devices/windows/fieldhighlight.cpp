/*
 * Marks the control that has the focus by colour, bold text, a box around it or an indicator
 * character beside it. Window events drive it: the old control is restored from saved colours and
 * its drawing erased, then the new one is saved and marked. This works only if each Show that
 * follows a marked control comes after a Hide, as otherwise highlight colours would be saved as
 * the originals. Init must run first, while the target window is the current one.
 */
#include "devices/windows/fieldhighlight.h"

#include <algorithm>
#include <string>

#include "common/text.h"

namespace kv::scan {
namespace {

// Lists keep their own colours; only the indicator marks them.
bool KeepsColours(int type) { return type == tk::kCtlList || type == tk::kCtlDropList || type == tk::kCtlListBox40; }

bool HasListPart(int type) { return type == tk::kCtlCombo || type == tk::kCtlDropCombo; }

// The low twelve bits hold the weight. A style of 0x1190 keeps 0x1000 under the inverted mask, so
// other style bits survive when the weight is replaced by bold.
constexpr int kWeightMask = 0x0FFF;

}  // namespace

FieldHighlightClass::FieldHighlightClass() = default;
FieldHighlightClass::~FieldHighlightClass() = default;

void FieldHighlightClass::AddExcludedControlType(uint16_t type) { EXCLUDEDCONTROLTYPE.push_back({type}); }

void FieldHighlightClass::Init(uint8_t changeColor, int32_t backgroundColor, uint8_t useBoldText,
                               int32_t backgroundColorRequired, uint8_t displayBox, int32_t boxFillColor,
                               int32_t boxBorderColor, int16_t boxSize, int32_t boxFillColorRequired,
                               int32_t boxBorderColorRequired, uint8_t displayIndicator, int32_t indicatorColor,
                               std::string_view indicatorCharacter, int16_t indicatorOffset) {
  window_ = tk::CurrentWindow();
  CHANGECOLOR = changeColor;
  BACKGROUNDCOLOR = backgroundColor;
  USEBOLDTEXT = useBoldText;
  BACKGROUNDCOLORREQUIRED = backgroundColorRequired;
  DISPLAYBOX = displayBox;
  BOXFILLCOLOR = boxFillColor;
  BOXBORDERCOLOR = boxBorderColor;
  BOXSIZE = boxSize;
  BOXFILLCOLORREQUIRED = boxFillColorRequired;
  BOXBORDERCOLORREQUIRED = boxBorderColorRequired;
  DISPLAYINDICATOR = displayIndicator;
  INDICATORCOLOR = indicatorColor;
  PutCString(INDICATORCHARACTER, TrimRight(indicatorCharacter));
  INDICATOROFFSET = indicatorOffset;
  EXCLUDEDROPLIST = 0;
  // Controls of these types are never highlighted. The list is appended to, so a second Init
  // repeats the entries without changing the outcome of the eligibility test.
  for (uint16_t type : {1, 2, 3, 4, 5, 6, 7, 10, 13, 18, 25, 32, 35, 270, 128, 19, 20, 22, 24, 37, 38, 39, 9})
    AddExcludedControlType(type);
}

void FieldHighlightClass::InitStandard() {
  using S = StandardHighlight;
  Init(S::CHANGECOLOR, S::BACKGROUNDCOLOR, S::USEBOLDTEXT, S::BACKGROUNDCOLORREQUIRED, S::DISPLAYBOX, S::BOXFILLCOLOR,
       S::BOXBORDERCOLOR, S::BOXSIZE, S::BOXFILLCOLORREQUIRED, S::BOXBORDERCOLORREQUIRED, S::DISPLAYINDICATOR,
       S::INDICATORCOLOR, S::INDICATORCHARACTER, S::INDICATOROFFSET);
}

uint8_t FieldHighlightClass::IsEligible(int32_t control) {
  if (control == 0 || !window_) return 0;
  tk::Window& w = *window_;
  // Type 0 stands for a control that does not exist; it is tested first, before the control's
  // state is asked for.
  if (w.Type(control) == 0 || w.IsDisabled(control) || !w.IsVisible(control)) return 0;
  int type = w.Type(control);
  bool excluded = std::any_of(EXCLUDEDCONTROLTYPE.begin(), EXCLUDEDCONTROLTYPE.end(),
                              [type](const ExcludedType& e) { return e.CT == type; });
  return excluded ? 0 : 1;
}

void FieldHighlightClass::Show(int32_t control) {
  if (!IsEligible(control)) {
    SCFIELD = 0;
    return;
  }
  tk::Window& w = *window_;
  SCFIELD = control;
  // Style and colour must be read before anything is changed, as Hide puts these values back.
  SCSTYLE = w.FontStyle(control);
  SCCOLOR = w.Color(control);
  int type = w.Type(control);
  if (!KeepsColours(type)) {
    int listColor = 0, listStyle = 0;
    if (HasListPart(type)) {
      // The list part's look is read before the entry field is coloured and set again afterwards,
      // so the highlight stays on the entry field.
      listColor = w.ListPartColor(control);
      listStyle = w.ListPartFontStyle(control);
    }
    if (CHANGECOLOR) {
      if (USEBOLDTEXT) w.SetFontStyle(control, (SCSTYLE & ~kWeightMask) | tk::kFontBold);
      w.SetColor(control, w.IsRequired(control) ? BACKGROUNDCOLORREQUIRED : BACKGROUNDCOLOR);
    }
    if (HasListPart(type)) w.SetListPartColor(control, listColor, listStyle);
  }
  if (DISPLAYINDICATOR || DISPLAYBOX) {
    // The position is stored so that Hide erases where the marks were drawn, even if the control
    // has moved since.
    tk::Rect r = w.Position(control);
    SCX = static_cast<int16_t>(r.x);
    SCY = static_cast<int16_t>(r.y);
    SCW = static_cast<int16_t>(r.w);
    SCH = static_cast<int16_t>(r.h);
  }
  if (DISPLAYBOX) {
    bool required = w.IsRequired(control);
    SCPCOLOR = w.PenColor();
    // The box extends past the control by BOXSIZE on each side: a control at 50, 20 sized 100 by
    // 10 with BOXSIZE 2 gets a box at 48, 18 sized 104 by 14.
    w.DrawBox({SCX - BOXSIZE, SCY - BOXSIZE, SCW + 2 * BOXSIZE, SCH + 2 * BOXSIZE},
              required ? BOXFILLCOLORREQUIRED : BOXFILLCOLOR, required ? BOXBORDERCOLORREQUIRED : BOXBORDERCOLOR);
    w.SetPenColor(SCPCOLOR);
  }
  if (DISPLAYINDICATOR == 1) {
    SCPCOLOR = w.PenColor();
    w.SetPenColor(INDICATORCOLOR);
    w.DrawText(SCX - INDICATOROFFSET, SCY, GetCString(INDICATORCHARACTER));
    w.SetPenColor(SCPCOLOR);
  }
}

void FieldHighlightClass::Hide() {
  // SCFIELD is left as it is on purpose of reuse: TakeEvent passes it to Show again after a resize
  // or redraw.
  if (SCFIELD == 0 || !window_) return;
  tk::Window& w = *window_;
  if (w.Type(SCFIELD) != 0 && !KeepsColours(w.Type(SCFIELD)) && CHANGECOLOR) {
    w.SetColor(SCFIELD, SCCOLOR);
    if (USEBOLDTEXT) w.SetFontStyle(SCFIELD, SCSTYLE);
  }
  // An indicator reaching further out than the box needs the wider area. With x 50, width 100 and
  // offset 8, it runs from 42 to 158 and covers both marks; otherwise the box area is enough.
  if (DISPLAYINDICATOR && DISPLAYBOX && INDICATOROFFSET > BOXSIZE)
    w.Erase({SCX - INDICATOROFFSET, SCY - BOXSIZE, SCW + 2 * INDICATOROFFSET, SCH + 2 * BOXSIZE});
  else if (DISPLAYBOX)
    w.Erase({SCX - BOXSIZE, SCY - BOXSIZE, SCW + 2 * BOXSIZE, SCH + 2 * BOXSIZE});
  else if (DISPLAYINDICATOR)
    w.Erase({SCX - INDICATOROFFSET, SCY, INDICATOROFFSET, SCH});
}

void FieldHighlightClass::TakeEvent() {
  if (!window_) return;
  switch (window_->EventNo()) {
    case tk::kEventSelecting:
    case tk::kEventSelected:
      Hide();
      Show(window_->Focus());
      break;
    case tk::kEventSized:
    case tk::kEventRedraw:
      Hide();
      // The same control is marked again, at its new position. If it is no longer eligible, Show
      // sets SCFIELD to 0 and later events find nothing to restore.
      Show(SCFIELD);
      break;
    default:
      break;
  }
}

}  // namespace kv::scan
