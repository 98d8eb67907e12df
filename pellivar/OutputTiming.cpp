/*
 * Computes and checks the custom output timing. Recalc derives from one set of values the pixel
 * rate, refresh and the range each control may take. Settle calls Recalc repeatedly and clamps one
 * value per pass until every value lies in its range. Unplayable reports the values outside the
 * unit's limits. The pixel rate goes to the unit as two 16-bit hex halves, and ApplyHalfReply
 * writes one returned half back into a rate.
 */
#include "pellivar/OutputTiming.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace pellivar {

namespace {

// Non-finite input gives 0; clamping first keeps the cast defined, then the value truncates toward
// zero (59.94 gives 59, -2.7 gives -2).
int truncToInt(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    return static_cast<int>(std::trunc(std::clamp(v, kMin, kMax)));
}

// A maximum below the minimum is raised to it: range(5, 3) gives {5, 5}.
OutputTiming::Range range(int lo, int hi) { return {lo, std::max(lo, hi)}; }

}  // namespace

int OutputTiming::RefreshOf(std::int64_t pixelRate, int totalH, int totalV, int fallback) {
    if (totalH <= 0 || totalV <= 0) return fallback;
    // Divides in double, first by V then by H: 74250000 / 1125 / 2200 = 30.
    return truncToInt(static_cast<double>(pixelRate) / totalV / totalH);
}

std::vector<OutputTiming::OutOfLimits> OutputTiming::Unplayable(const Input& in) {
    std::vector<OutOfLimits> out;
    const auto check = [&out](Limited value, std::int64_t held, std::int64_t minimum, std::int64_t maximum) {
        if (held < minimum || held > maximum) out.push_back({value, held, minimum, maximum});
    };
    check(Limited::PixelRate, in.pixelRate, kMinPixelRate, kMaxPixelRate);
    // The fallback 0 lies below kMinRefresh, so a timing without two positive totals is always
    // reported here.
    check(Limited::Refresh, RefreshOf(in.pixelRate, in.totalH, in.totalV, 0), kMinRefresh, kMaxRefresh);
    // With a total of 0 the maximum is -1, so every active size fails this check.
    check(Limited::ActiveH, in.activeH, kMinActive, static_cast<std::int64_t>(in.totalH) - 1);
    check(Limited::ActiveV, in.activeV, kMinActive, static_cast<std::int64_t>(in.totalV) - 1);
    return out;
}

OutputTiming::Result OutputTiming::Recalc(const Input& in) {
    Result r;
    const double H = in.totalH, V = in.totalV;
    r.f1Active = in.activeV;
    r.f1Blank = in.totalV - in.activeV;
    r.offset = 0;
    r.refresh = in.refresh;
    r.pixelRate = in.pixelRate;

    // A total may not shrink below its active size plus its sync end.
    const int hFloor = in.activeH + in.hSyncEnd;
    const int vFloor = in.activeV + in.vSyncEnd;
    if (in.pixelMode) {
        r.pixelRate = std::clamp(in.pixelRate, kMinPixelRate, kMaxPixelRate);
        const double P = static_cast<double>(r.pixelRate);
        if (in.totalV > 0) {
            // P / V / 100 is the total H at 100 Hz and P / V / 23 the total H at 23 Hz. For
            // example, 74250000 / 1125 gives 66000, so the range is 660 to 2869, never below
            // hFloor.
            const int lo = std::max(truncToInt(P / V / 100), hFloor);
            r.totalH = range(lo, std::max(truncToInt(P / V / 23), lo));
        }
        if (in.totalH > 0) {
            const int lo = std::max(truncToInt(P / H / 100), vFloor);
            r.totalV = range(lo, std::max(truncToInt(P / H / 23), lo));
        }
        // Uses the totals as given rather than their new ranges; without two positive totals the
        // typed refresh is kept.
        r.refresh = RefreshOf(r.pixelRate, in.totalH, in.totalV, in.refresh);
        r.refreshRange = Range{kMinRefresh, kMaxRefresh};
    } else {
        Range rr{kMinRefresh, kMaxRefresh};
        if (in.totalH > 0 && in.totalV > 0) {
            // The least refresh whose clock H x R x V reaches kMinPixelRate.
            // Truncated, 480p60's 27000000 / (858 x 525) = 59.94 would allow
            // 59 Hz, and every clock at 59 Hz is below kMinPixelRate until
            // a total grows (871 x 59 x 525 = 26979225 still is).
            const std::int64_t frame = static_cast<std::int64_t>(in.totalH) * in.totalV;
            rr.minimum = std::max(rr.minimum, static_cast<int>((kMinPixelRate + frame - 1) / frame));
            // Truncated, so P never exceeds kMaxPixelRate: 165000000 / 858 / 525 = 366.3 gives
            // 366, and the limit stays 100.
            rr.maximum = std::min(rr.maximum, truncToInt(kMaxPixelRate / H / V));
        }
        // A frame too large for any refresh gives minimum above maximum; the maximum is then
        // raised to it.
        rr = range(rr.minimum, rr.maximum);
        r.refreshRange = rr;
        r.refresh = std::clamp(in.refresh, rr.minimum, rr.maximum);
        const double R = r.refresh;
        // Skipped when the refresh is not positive, which would otherwise divide by zero.
        if (in.totalV > 0 && R > 0) {
            const int lo = std::max(truncToInt(kMinPixelRate / V / R), hFloor);
            r.totalH = range(lo, std::max(truncToInt(kMaxPixelRate / V / R), lo));
        }
        if (in.totalH > 0 && R > 0) {
            const int lo = std::max(truncToInt(kMinPixelRate / H / R), vFloor);
            r.totalV = range(lo, std::max(truncToInt(kMaxPixelRate / H / R), lo));
        }
        // Multiplied in 64 bits: 858 x 60 x 525 = 27027000.
        r.pixelRate = static_cast<std::int64_t>(in.totalH) * r.refresh * in.totalV;
    }

    r.activeH = range(kMinActive, in.totalH - in.hSyncEnd);
    r.activeV = range(kMinActive, in.totalV - in.vSyncEnd);
    r.hSyncStart = range(1, in.totalH - in.activeH - 1);
    r.hSyncEnd = range(in.hSyncStart + 1, in.totalH - in.activeH);
    r.vSyncStart = range(1, in.totalV - in.activeV - 1);
    r.vSyncEnd = range(in.vSyncStart + 1, in.totalV - in.activeV);
    return r;
}

OutputTiming::Input OutputTiming::Settle(Input in) {
    // Each pass clamps at most one value, and the loop stops early once nothing lies outside its
    // range.
    for (int step = 0; step < kSettleSteps; ++step) {
        const Result r = Recalc(in);
        in.pixelRate = r.pixelRate;
        in.refresh = r.refresh;
        // find_if picks the first value out of range in this order; totals without a computed
        // range are never clamped.
        const std::pair<int*, std::optional<Range>> order[] = {
            {&in.totalH, r.totalH},         {&in.totalV, r.totalV},         {&in.activeH, r.activeH},
            {&in.activeV, r.activeV},       {&in.hSyncStart, r.hSyncStart}, {&in.hSyncEnd, r.hSyncEnd},
            {&in.vSyncStart, r.vSyncStart}, {&in.vSyncEnd, r.vSyncEnd},
        };
        const auto outside = std::find_if(std::begin(order), std::end(order), [](const auto& v) {
            return v.second && (*v.first < v.second->minimum || *v.first > v.second->maximum);
        });
        if (outside == std::end(order)) break;
        *outside->first = std::clamp(*outside->first, outside->second->minimum, outside->second->maximum);
    }
    return in;
}

// Writes the most significant digit first; bits above the low 16 are ignored.
std::string OutputTiming::HalfText(unsigned half) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kHex[half & 0xF];
        half >>= 4;
    }
    return text;
}

std::string OutputTiming::HighHalfCommand(std::int64_t pixelRate) {
    return std::string("fUse") + HalfText(static_cast<unsigned>((pixelRate >> 16) & 0xFFFF));
}

std::string OutputTiming::LowHalfCommand(std::int64_t pixelRate) {
    return std::string("fUsd") + HalfText(static_cast<unsigned>(pixelRate & 0xFFFF));
}

bool OutputTiming::ApplyHalfReply(const std::string& line, std::int64_t& pixelRate) {
    const bool high = line.rfind(kHighKey, 0) == 0;
    const bool low = line.rfind(kLowKey, 0) == 0;
    if (!high && !low) return false;
    // Both keys are three characters long, so the digits start at index 3.
    std::size_t i = 3;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    unsigned v = 0;
    int digits = 0;
    // Reads at most four hex digits and stops at the first character that is not one.
    for (; i < line.size() && digits < 4; ++i, ++digits) {
        const int c = std::tolower(static_cast<unsigned char>(line[i]));
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) break;
        v = v * 16 + static_cast<unsigned>(d);
    }
    // With no digits, pixelRate is left unchanged.
    if (digits == 0) return false;
    const std::uint32_t old = static_cast<std::uint32_t>(pixelRate);
    // Only the low 32 bits of the rate survive. For example, 0x046cf710 with the reply "fUd0000"
    // becomes 0x046c0000.
    const std::uint32_t now = high ? ((old & 0xFFFFu) | (v << 16)) : ((old & 0xFFFF0000u) | v);
    pixelRate = static_cast<std::int64_t>(now);
    return true;
}

}  // namespace pellivar
