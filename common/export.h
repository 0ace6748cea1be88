#pragma once
// Marks what a shared library of ours shows to its callers; everything else stays hidden. For
// kvscan and kvfprn the version script (devices/kvscan.map, fiscal/kvfprn.map) has the last word.
#define KV_EXPORT __attribute__((visibility("default")))
