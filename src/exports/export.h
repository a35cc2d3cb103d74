// Marks an exported routine: C linkage, default visibility. Everything else
// in libqev.so is hidden.
#pragma once

#define QEV_EXPORT extern "C" __attribute__((visibility("default")))
