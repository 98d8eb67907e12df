/*
 * Builds the gamma curve command strings from lower-case hex pieces of fixed width.
 */
#include "pellivar/GammaCurveCommands.h"

namespace pellivar {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string hex1(int v) { return std::string(1, kHexDigits[v & 0xF]); }
// Only the low 8 bits are kept, so index 29 gives "1d" and 300 gives "2c".
std::string hex2(int v) { return {kHexDigits[(v >> 4) & 0xF], kHexDigits[v & 0xF]}; }

}  // namespace

std::string GammaCurveCommands::PointCommand(int curve, int index, const CGammaPoint& point) {
    return "fIs" + hex1(curve) + hex2(index) + point.ToHex();
}

std::string GammaCurveCommands::EndCommand(int curve, int count) { return "fIs" + hex1(curve) + hex2(count) + "AAAAAA"; }

std::string GammaCurveCommands::QueryCommand(int curve, int index) { return "fI?" + hex1(curve) + hex2(index); }

}  // namespace pellivar
