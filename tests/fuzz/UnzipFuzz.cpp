// Unzip on archives the input chooses: whatever the archive says, nothing is written outside
// the folder it unpacks into, no link made there leads out, and a failure leaves no folder.
#include "FuzzHome.h"

#include "platform/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void require(bool condition)
{
    if (!condition)
        abort();
}

// Below the folder, following no link: every name, and every link's target read as a path.
void checkInside(const std::filesystem::path &folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(folder, ec);
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_symlink())
            continue;
        const fs::path target = fs::read_symlink(it->path(), ec);
        require(!ec && target.is_relative());
        const fs::path resolved = (it->path().parent_path() / target).lexically_normal();
        const auto [r, f] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
        require(r == root.end());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    namespace fs = std::filesystem;
    static const std::string base = [] {
        const std::string b = fuzzHome() + "/unzip";
        fs::create_directories(b + "/area");
        // Archives may claim any size: those beyond this are refused before anything is written.
        ZipArchive::setAssumedFreeSpace(64ll << 20);
        return b;
    }();
    const std::string archive = base + "/input.zip";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    const fs::path area = base + "/area";
    const QString target = QString::fromStdString(base + "/area/target");
    const ZipArchive::UnzipResult result = ZipArchive::unzip(QString::fromStdString(archive), target);

    // The area holds the target when it worked, and nothing else in any case.
    std::error_code ec;
    int count = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(area, ec)) {
        ++count;
        require(entry.path().filename() == "target");
        require(result == ZipArchive::UnzipResult::Ok);
    }
    require(count == (result == ZipArchive::UnzipResult::Ok ? 1 : 0));
    if (result == ZipArchive::UnzipResult::Ok)
        checkInside(area / "target");
    require(fs::exists(base + "/input.zip"));
    fs::remove_all(area / "target", ec);
    return 0;
}
