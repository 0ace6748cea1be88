#pragma once
// The PLU check of the marked articles (mark usage 305): each article's name and VAT index is
// sent to the printer, which compares them with its own article base; the wait dialog shows
// what it answered. DlgCheckFPLU asks, article by article, whether to check it, all the rest,
// or to skip it.
#include <cstdint>

#include "devices/exchange/exchange_records.h"
#include "fiscal/device/fprn_class.h"

namespace kv {

// 1 check this article, 2 this one and all the rest, 3 skip it, 0 stop.
int32_t DlgCheckFPLU(int32_t marked, int32_t remaining, const ECR_PLU& plu);

// Makes sure VatRateQueue holds the printer's rates, reading them when it is empty; false
// when it is still empty after the read.
bool EnsureVatRates(FPrnClass& device);

// The check, with the device type that orders the marked articles (ART_SELECTMARK); the
// records are the operations window's.
void CheckMarkedArticles(FPrnClass& device, uint32_t deviceType, ART_PLU& art, ECR_PLU& plu);

}  // namespace kv
