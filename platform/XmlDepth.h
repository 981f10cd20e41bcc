#pragma once

#include <cstddef>

namespace XmlDepth {

// True when no element of the text lies more than `limit` levels deep. O(n), no allocation;
// markup a parser would refuse may be counted deeper than it is, never shallower. TinyXML
// recurses once per level, so every text from outside is measured here before it is parsed.
bool within(const char *text, size_t size, int limit);

} // namespace XmlDepth
