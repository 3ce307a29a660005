// The match inside one search window: the lowest offset at which the tag
// begins. Three scans give the same answer for every input and differ only
// in speed:
//   Plain  memchr for the tag's first byte, a compare at each hit;
//   Sse2   a filter that reads the window as 16-bit pairs and tests each
//          against the tag's first pair (a tag at that even offset) and its
//          second (a tag at the odd offset before), 128 bytes per step, with
//          a compare only where a pair matches;
//   Avx2   the same filter with 32-byte blocks.
// Sse2 is the x86-64 baseline; Avx2 is used where the processor has it;
// elsewhere only Plain exists.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CloneScan : std::uint8_t { Plain, Sse2, Avx2 };

// Whether this build and this processor can run the scan.
bool CloneScanAvailable(CloneScan scan);
// The fastest available scan.
CloneScan CloneScanBest();
// The scan CloneFindTag uses; CloneScanBest() unless a test or benchmark
// sets another. Pre: CloneScanAvailable(CloneScanInUse).
extern CloneScan CloneScanInUse;

// Lowest offset k in [0, count - length] with window[k, k + length) equal to
// tag, or -1 (always -1 for length 0 or count < length). Reads only
// window[0, count). Pre: CloneScanAvailable(scan).
std::ptrdiff_t CloneFindInWindow(CloneScan scan, const std::uint8_t* window, std::size_t count,
                                 const std::uint8_t* tag, std::size_t length);
