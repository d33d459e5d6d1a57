// The number texts of the built-in Diap.
#pragma once

#include <cstdint>
#include <string>

// I in decimal, padded from PATTERN when it is shorter: with RIGHT the last
// characters of the pattern go after it, otherwise the first ones before it.
std::string DiapText(int64_t I, const std::string& Pattern, bool Right);

// The number of elements of the range FROM..TO (either order).
int64_t DiapCount(int32_t From, int32_t To);

// Raises a ScriptError when an array of COUNT number texts cannot be held:
// more elements than a list can count, or more memory than the machine has.
void CheckDiapSize(int64_t Count);
