#pragma once
// The look of the focused control in every window: a background colour and an indicator drawn
// just left of it (a box and bold text can be switched on, and never are).
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/export.h"
#include "common/toolkit.h"

namespace kv::scan {

class KV_EXPORT FieldHighlightClass {
 public:
  struct ExcludedType {
    uint16_t CT = 0;
  };

  FieldHighlightClass();  // EXCLUDEDCONTROLTYPE empty, everything else cleared
  virtual ~FieldHighlightClass();
  FieldHighlightClass(const FieldHighlightClass&) = delete;
  FieldHighlightClass& operator=(const FieldHighlightClass&) = delete;

  virtual void Init(uint8_t changeColor, int32_t backgroundColor, uint8_t useBoldText, int32_t backgroundColorRequired,
                    uint8_t displayBox, int32_t boxFillColor, int32_t boxBorderColor, int16_t boxSize,
                    int32_t boxFillColorRequired, int32_t boxBorderColorRequired, uint8_t displayIndicator,
                    int32_t indicatorColor, std::string_view indicatorCharacter, int16_t indicatorOffset);
  virtual void TakeEvent();
  virtual void Hide();
  virtual void Show(int32_t control);
  virtual uint8_t IsEligible(int32_t control);

  // Init with the arguments every window of the system passes.
  void InitStandard();
  void AddExcludedControlType(uint16_t type);

  uint8_t CHANGECOLOR = 0;
  int32_t BACKGROUNDCOLOR = 0;
  uint8_t USEBOLDTEXT = 0;
  uint8_t EXCLUDEDROPLIST = 0;
  int32_t BACKGROUNDCOLORREQUIRED = 0;
  uint8_t DISPLAYBOX = 0;
  int32_t BOXFILLCOLOR = 0;
  int32_t BOXBORDERCOLOR = 0;
  int16_t BOXSIZE = 0;
  int32_t BOXFILLCOLORREQUIRED = 0;
  int32_t BOXBORDERCOLORREQUIRED = 0;
  uint8_t DISPLAYINDICATOR = 0;
  int32_t INDICATORCOLOR = 0;
  char INDICATORCHARACTER[3] = {};  // code page 1250, at most 2 characters
  int16_t INDICATOROFFSET = 0;
  int32_t SCFIELD = 0;
  int32_t SCCOLOR = 0;
  int32_t SCSTYLE = 0;
  int32_t SCPCOLOR = 0;
  int16_t SCX = 0, SCY = 0, SCW = 0, SCH = 0;
  std::vector<ExcludedType> EXCLUDEDCONTROLTYPE;

 private:
  tk::Window* window_ = nullptr;
};

// The standard arguments (colours are 0x00BBGGRR).
struct StandardHighlight {
  static constexpr uint8_t CHANGECOLOR = 1;
  static constexpr int32_t BACKGROUNDCOLOR = 0xCCFFFF;
  static constexpr uint8_t USEBOLDTEXT = 0;
  static constexpr int32_t BACKGROUNDCOLORREQUIRED = 0xCCFFFF;
  static constexpr uint8_t DISPLAYBOX = 0;
  static constexpr int32_t BOXFILLCOLOR = 0xFFFF;
  static constexpr int32_t BOXBORDERCOLOR = 0;
  static constexpr int16_t BOXSIZE = 2;
  static constexpr int32_t BOXFILLCOLORREQUIRED = 0xFFFF;
  static constexpr int32_t BOXBORDERCOLORREQUIRED = 0;
  static constexpr uint8_t DISPLAYINDICATOR = 1;
  static constexpr int32_t INDICATORCOLOR = 0x808080;
  static constexpr const char* INDICATORCHARACTER = "»";  // 0xBB in code page 1250
  static constexpr int16_t INDICATOROFFSET = 8;
};

}  // namespace kv::scan
