// Build tool: synthesises Marlow's own sounds as 16-bit mono WAV files.
//   marlow_make_sound ding OUT.wav     the arrival sound: a small bell
//   marlow_make_sound click OUT.wav    the refusal click: a short dry tick
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPeak = 0.8; // of full scale, so the partials never clip

// A bell: a fundamental with the inharmonic partials of a struck bar, each dying away at its
// own speed, and a few milliseconds of attack so the start does not pop.
constexpr double kDingSeconds = 0.9;
constexpr double kDingHz = 1318.5; // E6
constexpr double kAttackSeconds = 0.004;
struct Partial { double ratio, level, decayPerSecond; };
constexpr Partial kDingPartials[] = {{1.0, 1.0, 5.0}, {2.76, 0.45, 9.0}, {5.40, 0.22, 16.0}, {8.93, 0.08, 28.0}};

// A click: a 2 kHz tick over a little noise, gone within 25 ms.
constexpr double kClickSeconds = 0.025;
constexpr double kClickHz = 2000;
constexpr double kClickDecayPerSecond = 220;
constexpr double kClickNoise = 0.35;

std::vector<double> ding()
{
    std::vector<double> out(size_t(kDingSeconds * kRate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const Partial &p : kDingPartials)
            v += p.level * std::exp(-p.decayPerSecond * t) * std::sin(2 * std::numbers::pi * kDingHz * p.ratio * t);
        out[i] = v * std::min(1.0, t / kAttackSeconds);
    }
    return out;
}

std::vector<double> click()
{
    std::vector<double> out(size_t(kClickSeconds * kRate));
    uint32_t seed = 0x2545F491u; // fixed, so every build gives the same bytes
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(seed >> 8) / double(1u << 24) * 2 - 1;
        out[i] = std::exp(-kClickDecayPerSecond * t)
                 * (std::sin(2 * std::numbers::pi * kClickHz * t) + kClickNoise * noise);
    }
    return out;
}

void put(std::ofstream &f, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        f.put(char((v >> (8 * i)) & 0xff));
}

bool writeWav(const char *path, const std::vector<double> &samples)
{
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write("RIFF", 4);
    put(f, 36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    put(f, 16, 4);          // format chunk size
    put(f, 1, 2);           // PCM
    put(f, 1, 2);           // mono
    put(f, kRate, 4);
    put(f, kRate * 2, 4);   // bytes per second
    put(f, 2, 2);           // bytes per frame
    put(f, 16, 2);          // bits per sample
    f.write("data", 4);
    put(f, dataBytes, 4);
    for (double s : samples)
        put(f, uint32_t(uint16_t(int16_t(std::lround(s / peak * kPeak * 32767)))), 2);
    return bool(f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "ding") != 0 && std::strcmp(argv[1], "click") != 0)) {
        std::fprintf(stderr, "usage: %s ding|click OUT.wav\n", argv[0]);
        return 2;
    }
    const std::vector<double> samples = std::strcmp(argv[1], "ding") == 0 ? ding() : click();
    if (!writeWav(argv[2], samples)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
