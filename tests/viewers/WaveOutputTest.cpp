// What the engine sends to OpenAL, written by OpenAL Soft's wave backend into a file.
#include "viewers/ProPlayerView.h"

#include "viewers/MediaClips.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPlaySeconds = 2.0;
constexpr int kWaitMs = 15000;
constexpr int kWaveHeaderBytes = 44;

QTemporaryDir *outputDir()
{
    static QTemporaryDir dir;
    return &dir;
}

QString waveFile() { return outputDir()->path() + "/out.wav"; }

// The wave backend must be chosen before OpenAL starts, so before anything else runs.
void chooseWaveBackend()
{
    const QString conf = outputDir()->path() + "/alsoft.conf";
    QFile f(conf);
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringLiteral("[general]\ndrivers = wave\n[wave]\nfile = %1\n").arg(waveFile()).toUtf8());
    qputenv("ALSOFT_CONF", conf.toUtf8());
    qputenv("ALSOFT_DRIVERS", "wave");
}

struct Wave
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray data;
};

Wave readWave(const QString &path)
{
    Wave w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const QByteArray all = f.readAll();
    if (all.size() < kWaveHeaderBytes || !all.startsWith("RIFF"))
        return w;
    // Walks the chunks: "fmt " gives the layout, "data" the samples.
    int pos = 12;
    while (pos + 8 <= all.size()) {
        const QByteArray id = all.mid(pos, 4);
        quint32 size = 0;
        std::memcpy(&size, all.constData() + pos + 4, 4);
        const int body = pos + 8;
        if (id == "fmt ") {
            quint16 channels = 0, bits = 0;
            quint32 rate = 0;
            std::memcpy(&channels, all.constData() + body + 2, 2);
            std::memcpy(&rate, all.constData() + body + 4, 4);
            std::memcpy(&bits, all.constData() + body + 14, 2);
            w.channels = channels;
            w.rate = int(rate);
            w.bits = bits;
        } else if (id == "data") {
            w.data = all.mid(body, size == 0 || size == 0xFFFFFFFF ? -1 : int(size));
            break;
        }
        pos = body + int(size);
    }
    return w;
}

} // namespace

TEST(WaveOutput, TwoSecondsOfPlayHoldTwoSecondsOfTheTone)
{
    ASSERT_TRUE(MediaClips::get().ok());
    {
        ProPlayerView engine; // opens the device, so the file is complete only once it is gone
        ASSERT_TRUE(engine.load(MediaClips::get().mp4(), 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.getCurTime() > 0.1; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine.getCurTime() >= kPlaySeconds; }, kWaitMs));
        engine.close();
    }
    const Wave w = readWave(waveFile());
    ASSERT_GT(w.rate, 0);
    ASSERT_GT(w.channels, 0);
    ASSERT_TRUE(w.bits == 16 || w.bits == 32 || w.bits == 8) << w.bits;
    const int frameBytes = w.channels * w.bits / 8;
    const int frames = w.data.size() / frameBytes;
    // Samples of the first channel as numbers around zero.
    auto sample = [&](int i) -> double {
        const char *p = w.data.constData() + i * frameBytes;
        if (w.bits == 16) { qint16 v; std::memcpy(&v, p, 2); return v; }
        if (w.bits == 32) { float v; std::memcpy(&v, p, 4); return v; }
        return double(quint8(*p)) - 128.0;
    };
    // Loud samples: the tone; the silence before the first sound and after the stop is not.
    double peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max(peak, std::fabs(sample(i)));
    ASSERT_GT(peak, 0);
    int first = -1, last = -1, crossings = 0;
    for (int i = 0; i < frames; ++i) {
        if (std::fabs(sample(i)) > peak / 4) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    ASSERT_GE(first, 0);
    for (int i = first + 1; i <= last; ++i)
        if ((sample(i - 1) < 0) != (sample(i) < 0))
            ++crossings;
    const double seconds = double(last - first) / w.rate;
    EXPECT_NEAR(seconds, kPlaySeconds, 0.5);
    const double hz = crossings / 2.0 / seconds;
    EXPECT_NEAR(hz, MediaClips::kToneHz, 10);
}

int main(int argc, char **argv)
{
    chooseWaveBackend();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
