#pragma once
// Which articles changed since they were last programmed into a device: one article's two days,
// and the user's marks (usage 305) of the changed articles of the device's warehouse.
#include <cstdint>

#include "devices/exchange/exchange_records.h"

namespace kv::exchange {

// art.NLASTMODDATE and art.NLASTPGMDATE as host day numbers (both 0 when the article was never
// programmed into the device): 1, or 0 without a row.
int32_t ArticleModifiedDates(uint32_t deviceId, ART_PLU& art);
// Marks the articles changed after their last programming into the device; the count of the
// user's marked articles of the current warehouse, or 0 after the warning.
int32_t MarkModifiedSinceProgrammed(uint32_t deviceId);
// Marks the articles changed within the last days (0: today); the same count.
int32_t MarkModifiedWithinDays(uint32_t deviceId, uint32_t days);

}  // namespace kv::exchange
