/*
 * Test doubles for the sound capture code. Two sample sources fill interleaved 16-bit buffers: one
 * with a per-frame counter, one with a one-shot take followed by zeros. A callback sink records
 * each capture notification under a mutex and wakes anyone waiting. A fixture writes a raw take
 * and an ALSA configuration into its temporary directory and points ALSA_CONFIG_PATH at that
 * configuration while it lives. CallbackLog::proc finds its log through the instance value, so the
 * log must outlive every input that calls back with it.
 */
#include "sound_test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace soundtest {

void RampSource::fill(std::int16_t* out, std::size_t frames, unsigned channels, unsigned) {
    // next advances once per frame, not per sample, so every channel of a frame gets the same
    // value; the mask keeps the low 16 bits, so next 65537 gives 1, and values above 32767 wrap to
    // negatives.
    for (std::size_t f = 0; f < frames; ++f, ++next)
        for (unsigned c = 0; c < channels; ++c) out[f * channels + c] = static_cast<std::int16_t>(next & 0xFFFF);
}

void TakeSource::fill(std::int16_t* out, std::size_t frames, unsigned channels, unsigned) {
    // Frames and channels are walked as one flat run of samples, so pos_ carries over between
    // calls; once the take is used up, every further sample is zero and pos_ stops growing.
    for (std::size_t i = 0; i < frames * channels; ++i)
        out[i] = pos_ < samples_.size() ? samples_[pos_++] : std::int16_t{0};
}

void CallbackLog::proc(platform::SoundInput*, std::uint32_t message, std::uintptr_t instance,
                       platform::WaveHeader* header) {
    // The instance value is the address handed out by instance(); proc may run on any thread the
    // input calls from, and self is its only way back to the log.
    auto* self = reinterpret_cast<CallbackLog*>(instance);
    {
        std::lock_guard lock(self->mutex);
        // bytesRecorded is copied when the notification arrives, because the header can be
        // refilled later; onCallerThread compares against the thread that constructed the log.
        self->log.push_back({message, header, header != nullptr ? header->bytesRecorded.load() : 0,
                             std::this_thread::get_id() == self->callerThread});
    }
    // Notified after the lock is released, so a woken waiter can take the mutex at once.
    self->changed.notify_all();
}

std::vector<CallbackLog::Entry> CallbackLog::entries() const {
    std::lock_guard lock(mutex);
    // Returns a copy, so a caller can inspect it without holding the lock while callbacks keep
    // appending.
    return log;
}

std::size_t CallbackLog::count(std::uint32_t message) const {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const Entry& e : log) n += e.message == message;
    return n;
}

bool CallbackLog::waitFor(std::uint32_t message, std::size_t n, int timeoutMs) const {
    std::unique_lock lock(mutex);
    // The predicate recounts the whole log on each wakeup and is checked before any wait, so n of
    // 0, or n already reached, returns true at once; false means the timeout passed with fewer
    // than n.
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        std::size_t k = 0;
        for (const Entry& e : log) k += e.message == message;
        return k >= n;
    });
}

AlsaFileDevice::AlsaFileDevice(const std::vector<std::int16_t>& take, const std::string& description,
                               const std::string& otherDescription) {
    {
        std::ofstream raw(dir_ + "/take.raw", std::ios::binary);
        // Each sample is written as its two in-memory bytes, so the file is S16_LE only on a
        // little-endian host.
        raw.write(reinterpret_cast<const char*>(take.data()), static_cast<std::streamsize>(take.size() * 2));
    }
    std::ofstream conf(dir_ + "/asoundrc");
    // A PCM of type file with an input file records that file: the null
    // slave only paces nothing and the data come from "infile".
    auto define = [&](const std::string& name, const std::string& desc) {
        conf << "pcm." << name << " {\n"
             << "  type file\n"
             << "  slave.pcm { type null }\n"
             << "  file \"/dev/null\"\n"
             << "  infile \"" << dir_ << "/take.raw\"\n"
             << "  format \"raw\"\n"
             << "  hint { show on description \"" << desc << "\" }\n"
             << "}\n";
    };
    // With an empty otherDescription only the qex PCM is defined; otherwise "other" comes first in
    // the file.
    if (!otherDescription.empty()) define("other", otherDescription);
    define("qex", description);
    // Closed before the variable is set, so the whole file is on disk before anything reads it.
    conf.close();
    // The last argument 1 overwrites any existing value; the destructor unsets the variable rather
    // than restoring an earlier value.
    setenv("ALSA_CONFIG_PATH", (dir_ + "/asoundrc").c_str(), 1);
}

AlsaFileDevice::~AlsaFileDevice() { unsetenv("ALSA_CONFIG_PATH"); }

}  // namespace soundtest
