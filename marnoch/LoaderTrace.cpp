#include "marnoch/LoaderTrace.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace marnoch {

namespace {

// The replay tries every choice of up to this many bytes lost in a window.
constexpr int kLostReplayed = 2;
// Parses that stand in the same state go on as one, so a replay costs the
// window's length times the states its choices lead to, a handful as a rule.
// A window whose choices lead to more than this many at once is not
// replayed: it could have written anything.
constexpr std::size_t kStatesAtMost = 4096;

// The loader's command parser as far as writes go.
class Parser {
public:
    Parser(unsigned address, int version) : address_(address), version_(version) {}

    // False once the loader has left or changed its speed: it hears nothing
    // more of these bytes.
    bool listening() const { return !gone_; }

    void feed(std::uint8_t b, std::set<std::pair<unsigned, std::uint8_t>>& writes) {
        if (gone_) return;
        switch (pending_) {
        case 'a':
            if (operands_ == 0) {
                high_ = b;
                operands_ = 1;
                return;
            }
            address_ = ((static_cast<unsigned>(high_) << 8) | b) & 0xFFFu;
            idle();
            return;
        case 'd':
            writes.insert({address_, b});
            idle();
            return;
        case 'h':
            gone_ = changesSpeed(b);
            idle();
            return;
        default: break;
        }
        switch (b) {
        case 'a':
        case 'd':
        case 'h':
            pending_ = static_cast<char>(b);
            operands_ = 0;
            return;
        case 'X': gone_ = true; return;  // the firmware starts and hears nothing of this
        default: return;
        }
    }

    bool operator<(const Parser& o) const {
        return std::tie(address_, pending_, operands_, high_, gone_) <
               std::tie(o.address_, o.pending_, o.operands_, o.high_, o.gone_);
    }

private:
    // Between commands nothing of the last one matters.
    void idle() {
        pending_ = 0;
        operands_ = 0;
        high_ = 0;
    }

    bool changesSpeed(std::uint8_t divisor) const {
        if (version_ >= 300) return divisor == 0x04 || divisor == 0x1D;
        if (version_ >= 200) return divisor == 0x01 || divisor == 0x0B;
        return false;
    }

    unsigned address_;
    int version_;
    char pending_ = 0;
    int operands_ = 0;
    std::uint8_t high_ = 0;
    bool gone_ = false;
};

using WriteSet = std::set<std::pair<unsigned, std::uint8_t>>;

// Every choice of up to `lost` bytes lost, parsed side by side: after each
// byte, the states reached with k bytes lost so far. False when the states
// grew past kStatesAtMost (what was found so far is in `writes`).
bool ParseLosing(std::string_view bytes, unsigned address, int loaderVersion, int lost, WriteSet& writes) {
    std::vector<std::set<Parser>> states(static_cast<std::size_t>(lost) + 1);
    states[0].insert(Parser(address, loaderVersion));
    for (const char c : bytes) {
        std::vector<std::set<Parser>> next(states.size());
        for (std::size_t k = 0; k < states.size(); ++k) {
            for (Parser p : states[k]) {
                if (k + 1 < states.size()) next[k + 1].insert(p);  // this byte lost
                p.feed(static_cast<std::uint8_t>(c), writes);
                if (p.listening()) next[k].insert(p);
            }
            if (next[k].size() > kStatesAtMost) return false;
        }
        states = std::move(next);
    }
    return true;
}

}  // namespace

std::vector<std::pair<unsigned, std::uint8_t>> LoaderTrace::WritesIfLost(std::string_view bytes, unsigned address,
                                                                          int loaderVersion, int lost) {
    WriteSet writes;
    ParseLosing(bytes, address, loaderVersion, lost, writes);
    return {writes.begin(), writes.end()};
}

void LoaderTrace::start(unsigned address) {
    address_ = address;
    bytes_.clear();
    spoilt_ = false;
}

void LoaderTrace::sent(std::string_view bytes) { bytes_.append(bytes); }

void LoaderTrace::replay() {
    if (!spoilt_ || bytes_.empty()) return;
    // What the bytes do as sent (the writes meant) is no stray write.
    WriteSet meant;
    ParseLosing(bytes_, address_, version_, 0, meant);
    WriteSet found;
    const bool covered = ParseLosing(bytes_, address_, version_, kLostReplayed, found);
    auto add = [&](unsigned a, std::uint8_t v) {
        const bool known = std::any_of(writes_.begin(), writes_.end(), [&](const Write& w) {
            return w.window == windows_ && w.address == a && w.value == v;
        });
        if (!known) writes_.push_back({a, v, windows_});
    };
    for (const auto& write : found)
        if (!meant.count(write)) add(write.first, write.second);
    if (!covered) add(kUnknownAddress, 0);
}

void LoaderTrace::settled(unsigned address) {
    replay();
    ++windows_;
    start(address);
}

void LoaderTrace::close() {
    replay();
    ++windows_;
    start(kUnknownAddress);
}

}  // namespace marnoch
