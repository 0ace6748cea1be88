#pragma once
// The catalogue of supported device types: a type id (ECR.ID_TYPU) to its model text, exactly
// as the device lists show it, blanks included.
#include <cstdint>
#include <string>
#include <string_view>


namespace kv {

// The text of an id the catalogue does not hold.
inline constexpr std::string_view kUnknownEcrType = "???? ............... ";

// The model text of a type id (UTF-8); kUnknownEcrType for an id not in the catalogue. The id
// is compared for equality only.
std::string_view EcrTypeText(uint32_t type);
// The same text in CP1250, as the host shows it.
std::string EcrTypeTextCp1250(uint32_t type);

}  // namespace kv
