#pragma once

#include <QString>

#include <cstdint>

namespace vidlark {

// A file size for people, in decimal units (1 KB = 1,000 bytes) and by one fixed rule, whatever the locale:
// "1 byte", "999 bytes"; kilobytes as whole numbers ("2 KB"); megabytes with one decimal ("1.5 MB"); gigabytes
// and larger with two ("1.23 GB"); trailing zeros dropped; rounded half up, and a value that rounds to 1,000 of a
// unit is written in the next one ("1 MB", not "1000 KB"). Negative sizes count as zero.
QString formatByteCount(std::int64_t bytes);

}  // namespace vidlark
