#pragma once
// Marks what a shared library of ours shows to its callers; everything else stays hidden.
#define KV_EXPORT __attribute__((visibility("default")))
