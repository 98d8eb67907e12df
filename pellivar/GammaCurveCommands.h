#pragma once

#include "pellivar/CGammaList.h"

#include <string>

namespace pellivar {

// A custom gamma curve's commands on the wire (hex in lower case, the curve
// as one digit, an index as two):
//   point i of curve c   "fIs" c ii xxx yyy   (curve 2, (128,128) at 2: "fIs202080080")
//   end of curve c       "fIs" c nn "AAAAAA"  (nn = the point count)
//   query slot i         "fI?" c ii           (i = 0-29)
//   reply                "fI" c ii xxx yyy, or "fI" c ii "AAAAAA" past the count
// The gamma page's exchange sends them, and the read-back checks them.
struct GammaCurveCommands {
    static constexpr int kSlots = 30;

    static std::string PointCommand(int curve, int index, const CGammaPoint& point);
    static std::string EndCommand(int curve, int count);
    static std::string QueryCommand(int curve, int index);
};

}  // namespace pellivar
