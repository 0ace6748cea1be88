#pragma once
// A record given as one JSON object of its fields by name, as kvhost import reads a line and
// kvhost run a record argument: {"NPLU": 80, "CNAME": "Nowy towar", "NVAT": 23}. Texts are
// UTF-8; numbers go into ULONG and REAL fields, texts into CSTRING fields.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/exchange/exchange_fields.h"

namespace kv::host {

// The members of a flat object, values as their text (a string unescaped, a number as written);
// false with the reason when the text is not one such object.
bool ParseJsonObject(std::string_view text, std::vector<std::pair<std::string, std::string>>& members,
                     std::string& error);

// One field set from a value's text; false when it does not fit the field's kind.
bool SetRecordField(char* record, const exchange::RecordField& field, const std::string& value);

// A record of several parts (ART_PLU and ECR_PLU of one line): each member goes to the part that
// has a field of its name. False with the reason for an unknown name or a value that does not fit.
struct RecordPart {
  char* bytes;
  const std::vector<exchange::RecordField>* fields;
};
bool FillFromJson(std::string_view text, const std::vector<RecordPart>& parts, std::string& error);

}  // namespace kv::host
