/*
 * Calls an export with the C return type that its result kind names and puts the outcome into one
 * ExportAnswer, where whole and real numbers share a field.
 */
#include "host/export_call.h"

#include "common/text.h"

namespace kv::host {

ExportAnswer CallExport(void* fn, ResultKind result, std::span<const ArgSlot> args) {
  ExportAnswer answer;
  switch (result) {
    case ResultKind::None:
      detail::Dispatch<void>(fn, args);
      break;
    case ResultKind::Long:
      answer.hasValue = true;
      answer.number = detail::Dispatch<int32_t>(fn, args);
      break;
    case ResultKind::Real:
      answer.hasValue = true;
      answer.number = detail::Dispatch<double>(fn, args);
      break;
    case ResultKind::Text: {
      answer.hasValue = true;
      const char* text = detail::Dispatch<const char*>(fn, args);
      // A null text still counts as an answer: hasValue stays true and the text is empty.
      answer.text = text ? FromCp1250(text) : "";
      break;
    }
  }
  return answer;
}

}  // namespace kv::host
